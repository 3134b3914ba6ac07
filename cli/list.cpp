// list: every icon of each file, with the images its group stores; as text or as JSON lines.
#include <array>
#include <charconv>
#include <cstdint>
#include <string>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/input.h"
#include "cli/json.h"
#include "cli/output.h"
#include "platform/extract/extract.h"

namespace cli {
namespace {

constexpr const char* kHelp =
    "Usage: icotarvix-cli list [--json] FILE...\n"
    "\n"
    "Lists every icon of each program, library or .ico file: its index (what extract --index\n"
    "takes), its resource name, and the images its group stores, each with its size, depth,\n"
    "form (PNG or DIB) and length in bytes. FILE - is standard input.\n"
    "\n"
    "  --json  one JSON object a line for each file, sizes and depths as the images' own\n"
    "          headers give them (see icotarvix-cli(1))\n";

// The text is made in one string a file and written at once: a library lists thousands of
// images, and the stream's work for each field cost more than the rest of a line.
void Append(std::string& text, std::uint64_t number) {
  // The largest 64-bit number has 20 digits, so the conversion cannot run out of room and its
  // error code is not looked at. No terminating zero is written: the text ends at `end`.
  std::array<char, 24> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
  text.append(digits.data(), end);
}

// Kept apart from Append, where a negative number would turn into a huge unsigned one: -1 would
// print as 18446744073709551615.
void AppendSigned(std::string& text, int number) {
  std::array<char, 24> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
  text.append(digits.data(), end);
}

// Makes a heading, a line for each icon and a deeper line for each image, such as "a.ico: 1 icon",
// "  0: 1 image", "    32x32 32-bit PNG 900 bytes". The count comes from the caller, which has
// already turned 0 away.
void PrintText(Context& context, const std::string& path, const Input& input, unsigned count) {
  std::string text = path + ": ";
  Append(text, count);
  text += count == 1 ? " icon\n" : " icons\n";
  input.DescribeEvery([&](unsigned i, const std::optional<extract::StoredIcon>& icon) {
    text += "  ";
    Append(text, i);
    // An icon that cannot be described keeps its line and its index, so the listing still accounts
    // for it.
    if (!icon) {
      text += ": unreadable\n";
      return;
    }
    if (!icon->name.empty()) text += " (" + icon->name + ')';
    if (icon->images.empty()) {
      // Only a program's groups have names; a picture's icon is made, not stored.
      text += icon->name.empty() ? ": a picture, made into an icon; no stored images\n"
                                 : ": its group names no image the file holds\n";
      return;
    }
    text += ": ";
    Append(text, icon->images.size());
    text += icon->images.size() == 1 ? " image\n" : " images\n";
    for (const extract::StoredImage& image : icon->images) {
      text += "    ";
      AppendSigned(text, image.width);
      text += 'x';
      AppendSigned(text, image.height);
      text += ' ';
      // A depth of 0 stands for unknown here, while ImageJson passes the 0 on as it is.
      if (image.depth != 0) {
        AppendSigned(text, image.depth);
        text += "-bit ";
      } else {
        text += "?-bit ";
      }
      text += image.png ? "PNG " : "DIB ";
      Append(text, image.size);
      text += " bytes\n";
    }
  });
  context.out << text;
}

// {"width":..,"height":..,"bit_count":..,"format":"PNG"|"DIB","bytes":..}: as the image's own
// header gives them; the directory's where the image holds no header.
std::string ImageJson(const extract::StoredImage& image) {
  // Holds only numbers and fixed words, so nothing needs escaping; paths, names and reasons go
  // through JsonString instead.
  return "{\"width\":" + std::to_string(image.width) + ",\"height\":" + std::to_string(image.height) +
         ",\"bit_count\":" + std::to_string(image.depth) + ",\"format\":\"" + (image.png ? "PNG" : "DIB") +
         "\",\"bytes\":" + std::to_string(image.size) + '}';
}

// Makes one line such as {"path":"a.ico","icons":[{"index":0,"name":"","images":[]}]}. It must
// hold no line break before its end, as a reader takes each line for one file; JsonString escapes
// those in paths and names.
void PrintJson(Context& context, const std::string& path, const Input& input) {
  std::string line = "{\"path\":" + JsonString(path) + ",\"icons\":[";
  input.DescribeEvery([&](unsigned i, const std::optional<extract::StoredIcon>& icon) {
    // The comma is put before every icon but index 0, so this relies on DescribeEvery starting at
    // 0.
    if (i != 0) line += ',';
    line += "{\"index\":" + std::to_string(i);
    if (!icon) {
      // Closes the icon's object here, as the return skips the closing text below.
      line += ",\"error\":\"unreadable\"}";
      return;
    }
    line += ",\"name\":" + JsonString(icon->name) + ",\"images\":[";
    for (std::size_t k = 0; k < icon->images.size(); ++k) {
      if (k != 0) line += ',';
      line += ImageJson(icon->images[k]);
    }
    line += "]}";
  });
  line += "]}\n";
  // Written only once the line is whole: an exception while the icons are described leaves no half
  // object in the output.
  context.out << line;
}

}  // namespace

// Wrong usage returns before any file is opened. After that each file stands alone: a failure is
// reported and the loop goes on, but the status stays kSomeFailed even when later files succeed.
int RunList(Context& context, std::span<const std::string> words) {
  constexpr std::array<OptionSpec, 2> options = {{{"--help", "-h", false}, {"--json", "", false}}};
  const ParseResult parsed = ParseArguments(words, options);
  if (!parsed.arguments) return UsageError(context, "list", parsed.error);
  const Arguments& arguments = *parsed.arguments;
  if (arguments.Has("--help")) {
    context.out << kHelp;
    return kAllDone;
  }
  if (arguments.operands.empty()) return UsageError(context, "list", "no FILE given");
  const bool json = arguments.Has("--json");

  int status = kAllDone;
  Progress progress(context, arguments.operands.size());
  for (const std::string& path : arguments.operands) {
    progress.Step(path);
    // The progress line goes first, so that the message does not run on behind it. The message
    // goes to the error stream; with --json the reason is also given among the results.
    const auto fail = [&](const std::string& reason) {
      progress.Clear();
      ReportFailure(context, path, reason);
      // A failed file keeps its line, so that the lines still follow the files.
      if (json) context.out << "{\"path\":" << JsonString(path) << ",\"error\":" << JsonString(reason) << "}\n";
      status = kSomeFailed;
    };
    std::string unreadable;
    const std::unique_ptr<Input> input = Input::Open(path, unreadable);
    if (!input) {
      fail(unreadable);
      continue;
    }
    // Must come before LastRefusal is read, since a count of 0 is what records this file's cause.
    // Where none was recorded, the fallback text is used.
    const unsigned count = input->Count();
    if (count == 0) {
      fail(RefusalReason(formats::LastRefusal(), "holds no icons"));
      continue;
    }
    // Results and progress may share one terminal, so the line is wiped before the listing is
    // printed.
    progress.Clear();
    if (json) {
      PrintJson(context, path, *input);
    } else {
      PrintText(context, path, *input, count);
    }
  }
  return status;
}

}  // namespace cli
