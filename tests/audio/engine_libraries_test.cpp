// Libraries loaded at their first use (Linux): the calls are found in the
// library named, a missing library or call is told by name, and a table of
// calls is loaded once for the process, whether that worked or not.
#include <gtest/gtest.h>

#include <QString>

#include "audio/platform/SharedLibrary.h"

namespace {

TEST(SharedLibrary, LoadsEachNamedCallOrTellsWhatIsMissing) {
    const struct {
        const char* soname;
        const char* function;
        bool loads;
        const char* told;  // in the problem when it does not load
    } cases[] = {{"libm.so.6", "cos", true, ""},
                 {"libm.so.6", "morrigalstane_no_such_call", false, "morrigalstane_no_such_call"},
                 {"libmorrigalstane-absent.so.0", "cos", false, "libmorrigalstane-absent.so.0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.soname) + " " + c.function);
        double (*function)(double) = nullptr;
        QString problem;
        EXPECT_EQ(
            shared_library::load(c.soname, {{c.function, shared_library::slot(function)}}, problem),
            c.loads);
        if (c.loads) {
            ASSERT_NE(function, nullptr);
            EXPECT_DOUBLE_EQ(function(0.0), 1.0);
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        } else {
            EXPECT_TRUE(problem.contains(QLatin1String(c.told))) << problem.toStdString();
        }
    }
}

struct Table {
    double (*cosine)(double) = nullptr;
};

int goodFills = 0;
int badFills = 0;

bool fillGood(Table& t, QString& problem) {
    ++goodFills;
    return shared_library::load("libm.so.6", {{"cos", shared_library::slot(t.cosine)}}, problem);
}

bool fillBad(Table& t, QString& problem) {
    ++badFills;
    return shared_library::load("libmorrigalstane-absent.so.0",
                                {{"cos", shared_library::slot(t.cosine)}}, problem);
}

TEST(SharedLibrary, ATableIsLoadedOnceAndAFailureIsToldAtEachRequest) {
    QString problem;
    const Table* first = shared_library::loadOnce<Table, fillGood>(&problem);
    const Table* again = shared_library::loadOnce<Table, fillGood>(nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, again);
    EXPECT_DOUBLE_EQ(first->cosine(0.0), 1.0);
    EXPECT_EQ(goodFills, 1);
    EXPECT_TRUE(problem.isEmpty());

    for (int i = 0; i < 3; ++i) {
        QString why;
        EXPECT_EQ((shared_library::loadOnce<Table, fillBad>(&why)), nullptr);
        EXPECT_TRUE(why.contains(QLatin1String("libmorrigalstane-absent.so.0")))
            << why.toStdString();
    }
    EXPECT_EQ((shared_library::loadOnce<Table, fillBad>(nullptr)), nullptr);
    EXPECT_EQ(badFills, 1) << "a library that is missing is not looked for again";
}

}  // namespace
