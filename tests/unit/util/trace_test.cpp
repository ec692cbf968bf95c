/*
 * Checks how failures become trace lines. One form takes a class, method and step: "Class.Method
 * Step Raised.ExceptionClass:message". Another takes a ready "Class.Method" prefix. The tests also
 * cover the class names reported for this codebase's exceptions and for standard ones, and when
 * the default trace output is written. TraceTest installs a capturing sink per test and puts the
 * previous sink back afterwards.
 */
#include "util/html_util.h"
#include "util/trace.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A class derived from EznValidation, used to check that the reported name is the dynamic class
// even through a std::exception reference.
ORVAL_DECLARE_EXCEPTION(ETestDerived, EznValidation);

class TraceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = SetTraceSink([this](const QString& line) { lines.append(line); });
    }
    void TearDown() override { SetTraceSink(previous); }

    QStringList lines;
    TraceSink previous;
};

TEST_F(TraceTest, LineFormatWithAndWithoutStep)
{
    try {
        // "%2" lacks its second hex digit, so HTTPDecode throws; the expected lines show it as
        // EznValidation.
        HTTPDecode(QStringLiteral("a%2"));
    } catch (const std::exception& e) {
        TraceException(QStringLiteral("TKyDebugManager"), QStringLiteral("Destroy"),
                       QStringLiteral("ClearProjectsList"), e);
        TraceException(QStringLiteral("TDebugApplicationNode.Disconnect"), e);
    }
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("TKyDebugManager.Destroy ClearProjectsList Raised."
                                       "EznValidation:znHtmlUtil.HTTPDecode: incomplete "
                                       "URL-encoded character"));
    EXPECT_EQ(lines[1], QStringLiteral("TDebugApplicationNode.Disconnect Raised.EznValidation:"
                                       "znHtmlUtil.HTTPDecode: incomplete URL-encoded character"));
}

TEST_F(TraceTest, ClassNameOfDerivedAndForeignExceptions)
{
    const ETestDerived derived(QStringLiteral("boom"));
    const std::exception& asBase = derived;
    EXPECT_EQ(FormatFailureLine(QStringLiteral("TA.B"), asBase), QStringLiteral("TA.B Raised.ETestDerived:boom"));
    const std::runtime_error foreign("bad thing");
    // An empty step adds no extra space, and a standard exception is named by its qualified type.
    EXPECT_EQ(FormatFailureLine(QStringLiteral("T"), QStringLiteral("Op"), QString(), foreign),
              QStringLiteral("T.Op Raised.std::runtime_error:bad thing"));
    EXPECT_EQ(ExceptionText(Exception(QStringLiteral("m"))), QStringLiteral("Exception:m"));
}

// Uses the default sink, which writes to stderr only when the trace variable is set; with "1" each
// line goes out followed by a newline.
TEST(TraceDefault, OffByDefaultAndToStderrWhenAsked)
{
    const QByteArray saved = qgetenv("ORVAL_TRACE");
    qunsetenv("ORVAL_TRACE");
    ::testing::internal::CaptureStderr();
    TraceFailure(QStringLiteral("T.Quiet Raised.E:x"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    qputenv("ORVAL_TRACE", "1");
    ::testing::internal::CaptureStderr();
    TraceFailure(QStringLiteral("T.Loud Raised.E:x"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "T.Loud Raised.E:x\n");
    // Restores the variable so later tests see the environment they started with.
    if (saved.isNull())
        qunsetenv("ORVAL_TRACE");
    else
        qputenv("ORVAL_TRACE", saved);
}

} // namespace
