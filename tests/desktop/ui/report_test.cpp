/*
 * Checks how a failure becomes the text a user reads. The first test feeds messages straight to
 * the text conversion. The others run a handler through the wrapper, with a scripted report that
 * records text, owner and caption for comparison.
 */
#include <gtest/gtest.h>

#include <QWidget>
#include <new>
#include <stdexcept>

#include "imaging/exception.h"
#include "desktop/ui/error_report.h"
#include "desktop/ui/scripted_services.h"

namespace {

struct TextCase {
  const char* message;
  const char* shown;
};

TEST(ReportTextTest, FullStopOnlyAfterBytesThatSortAfterIt) {
  const TextCase cases[] = {
      {"Icon image is not valid", "Icon image is not valid."},
      {"", ""},
      {"Stream read error.", "Stream read error."},
      {"Cannot open the page!", "Cannot open the page!"},
      {"a,", "a,"},             // ',' sorts before '.'
      {"a-", "a-"},             // so does '-'
      {"folder/", "folder/."},  // '/' sorts after it
      {"完成", "完成."},        // multi-byte texts end in bytes above 0x7F
  };
  // The message is streamed because a failure inside the loop would not say which row it came
  // from.
  for (const TextCase& c : cases) EXPECT_EQ(ui::ReportText(c.message), c.shown) << c.message;
}

TEST(RunReportedTest, EscapedFailuresBecomeTheReport) {
  // Set before the handlers run, because each report below is expected to carry this title as its
  // caption.
  ui::SetApplicationTitle(QStringLiteral("ICOTarvixv1.0"));
  struct Case {
    const char* name;
    std::function<void()> handler;
    const char* shown;
  };
  const Case cases[] = {
      {"graphic", [] { throw imaging::EInvalidGraphic(imaging::text::kIconInvalid); },
       "Icon image is not valid."},
      {"file", [] { throw imaging::EFCreateError("Cannot create file /tmp/x.ico"); },
       "Cannot create file /tmp/x.ico."},
      {"memory", [] { throw std::bad_alloc(); }, "Out of memory."},
      {"standard", [] { throw std::runtime_error("stopped!"); }, "stopped!"},
  };
  QWidget owner;
  for (const Case& c : cases) {
    // A new report for each case keeps its count at exactly one.
    ui::ScriptedErrorReport report;
    EXPECT_FALSE(ui::RunReported(report, &owner, c.handler)) << c.name;
    // ASSERT stops here on an empty list, before shown[0] is read.
    ASSERT_EQ(report.shown.size(), 1u) << c.name;
    EXPECT_EQ(report.shown[0].text, QString::fromUtf8(c.shown)) << c.name;
    EXPECT_EQ(report.shown[0].owner, &owner) << c.name;
    EXPECT_EQ(report.shown[0].caption, QStringLiteral("ICOTarvixv1.0")) << c.name;
  }
}

TEST(RunReportedTest, AHandlerThatEndsShowsNothing) {
  ui::ScriptedErrorReport report;
  int runs = 0;
  EXPECT_TRUE(ui::RunReported(report, nullptr, [&] { ++runs; }));
  EXPECT_EQ(runs, 1);
  // Success is told by the return value alone: true, with no report made.
  EXPECT_TRUE(report.shown.empty());
}

}  // namespace
