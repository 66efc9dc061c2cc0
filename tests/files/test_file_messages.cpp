#include "file_messages.h"
#include "files_test_support.h"

#include <gtest/gtest.h>

#include <string>

// The window's words for each outcome of a load, an addition or a save: the one table that the
// file cases read their messages through.

namespace {
struct MessageCase
{
    const char *name;
    FileOutcome outcome;
    std::string shown; // the messages in the order shown, "|" between them
};

const MessageCase kMessageCases[] = {
    {"Done", {FileResult::Done, false}, ""},
    {"Missing", {FileResult::Missing, false}, kCannotOpen},
    {"Unreadable", {FileResult::Unreadable, false}, kCannotOpen},
    {"CutShortIsShownWithoutAWord", {FileResult::CutShort, false}, ""},
    {"Refused", {FileResult::Refused, false}, kCannotOpen},
    {"CannotOpen", {FileResult::CannotOpen, false}, kCannotOpen},
    {"CannotCreate", {FileResult::CannotCreate, false}, kCannotCreate},
    {"CannotWrite", {FileResult::CannotWrite, false}, kCannotWrite},
    {"Busy", {FileResult::Busy, false}, kListBusy},
    {"NoCurrency", {FileResult::NoCurrency, false}, ""},
    {"RepairedThenDone", {FileResult::Done, true}, kRepaired},
    {"RepairedThenUnreadable", {FileResult::Unreadable, true},
        std::string(kRepaired) + "|" + kCannotOpen},
    {"RepairedThenCannotCreate", {FileResult::CannotCreate, true},
        std::string(kRepaired) + "|" + kCannotCreate},
    {"RepairedThenCannotWrite", {FileResult::CannotWrite, true},
        std::string(kRepaired) + "|" + kCannotWrite},
};

class FileMessages : public testing::TestWithParam<MessageCase>
{ };

TEST_P(FileMessages, AreTheWindowsWordsInTheirOrder)
{
    EXPECT_EQ(joined(fileMessages(GetParam().outcome)), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(EachOutcome, FileMessages, testing::ValuesIn(kMessageCases),
    [](const auto &info) { return std::string(info.param.name); });
} // namespace
