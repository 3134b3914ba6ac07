// The command line writes what the conversion pages write: the same inputs through the window and
// through icotarvix-cli, byte for byte.
#include <sys/wait.h>
#include <unistd.h>

#include "tests/app/convert_support.h"
#include "tests/platform/extract/image_builders.h"

namespace convert_test {
namespace {

// Runs the built command line; its exit status.
int RunCli(std::vector<std::string> args) {
  args.insert(args.begin(), ICON_CLI_BINARY);
  // The child either becomes the command line or ends with 127, the shell's status for a command
  // that cannot be run. It leaves by _exit so that the test program's exit handlers and copied
  // output buffers do not run twice.
  const pid_t child = ::fork();
  if (child == 0) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  // -1 lies outside the exit statuses 0 to 255. The fork is tested first because waitpid with -1
  // would wait for any child.
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_F(ConvertTest, CommandLineWritesTheBytesOfBothPages) {
  extract_test::Dib masked;
  masked.width = masked.height = 32;
  masked.bpp = 4;
  // The ramp spans the full byte: entry 0 has 0 and 255 at its ends, entry 15 has 255 and 0, as 17
  // * 15 = 255.
  for (int i = 0; i < 16; ++i) masked.table.push_back(extract_test::Rgb(std::uint8_t(17 * i), 40, std::uint8_t(255 - 17 * i)));
  masked.pixel = [](int x, int y) { return std::uint32_t((x + 2 * y) % 16); };
  masked.transparent = [](int x, int y) { return (x + y) % 5 == 0; };
  // The copy keeps the transparency pattern, so the 32-bit icon has a mask as well as alpha.
  extract_test::Dib deep = masked;
  deep.width = deep.height = 48;
  deep.bpp = 32;
  deep.table.clear();
  // The largest coordinate is 47, and 47 * 5 = 235 still fits a byte.
  deep.pixel = [](int x, int y) { return extract_test::Argb(std::uint8_t(x * 5), std::uint8_t(y * 5), 90, 200); };
  const std::vector<std::string> icos = {
      Put("masked.ico", extract_test::IcoFile({extract_test::Entry{32, 32, 4, 0, extract_test::IconImage(masked)}})),
      Put("deep.ico", extract_test::IcoFile({extract_test::Entry{48, 48, 32, 0, extract_test::IconImage(deep)}}))};
  extract_test::Dib picture;
  picture.width = picture.height = 32;
  picture.bpp = 24;
  picture.pixel = [](int x, int y) { return extract_test::Rgb(std::uint8_t(x * 8), std::uint8_t(y * 8), 128); };
  const std::vector<std::string> bmps = {Put("picture.bmp", extract_test::BmpFile(picture))};

  Pick(3, icos);
  Start(3);
  Pick(4, bmps);
  Start(4);
  ASSERT_TRUE(services.error_report.shown.empty());

  // A folder of its own, since both routes produce the same file names and would otherwise
  // overwrite each other.
  const std::filesystem::path cli_out = temp.File("cli");
  std::filesystem::create_directory(cli_out);
  std::vector<std::string> args = {"ico2bmp", "-o", cli_out.string()};
  args.insert(args.end(), icos.begin(), icos.end());
  ASSERT_EQ(RunCli(args), 0);
  ASSERT_EQ(RunCli({"bmp2ico", "-o", cli_out.string(), bmps[0]}), 0);
  for (const char* name : {"masked.BMP", "deep.BMP", "picture.ico"}) {
    SCOPED_TRACE(name);
    const Bytes window_bytes = imaging_test::ReadFile((Out() / name).string());
    // Two empty results would compare equal and prove nothing.
    ASSERT_FALSE(window_bytes.empty());
    EXPECT_EQ(imaging_test::ReadFile((cli_out / name).string()), window_bytes);
  }
}

}  // namespace
}  // namespace convert_test
