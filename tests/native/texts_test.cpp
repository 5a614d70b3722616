// The texts the Qt front ends take from the Windows resource scripts, and the language the
// Linux locale chooses.
#include <gtest/gtest.h>

#include "qt/texts.h"
#include "resources/resource.h"
#include "trayeject/resource.h"

namespace vrx::texts {
namespace {

constexpr Language kEn = Language::English;
constexpr Language kJa = Language::Japanese;

TEST(Texts, LanguageFollowsTheLocaleVariablesInTheirOrder) {
    struct Case {
        const char *lcAll, *lcMessages, *lang;
        Language expected;
    } cases[] = {
        {nullptr, nullptr, nullptr, kEn},
        {nullptr, nullptr, "ja_JP.UTF-8", kJa},
        {nullptr, nullptr, "ja", kJa},
        {nullptr, nullptr, "ja_JP@cjknarrow", kJa},
        {nullptr, nullptr, "ja.eucJP", kJa},
        {nullptr, nullptr, "jam_JM", kEn},  // another language that begins with "ja"
        {nullptr, nullptr, "en_US.UTF-8", kEn},
        {nullptr, nullptr, "C", kEn},
        {"C", nullptr, "ja_JP.UTF-8", kEn},           // LC_ALL first
        {"", "ja_JP.UTF-8", "en_US.UTF-8", kJa},      // an empty variable counts as unset
        {nullptr, "en_GB.UTF-8", "ja_JP.UTF-8", kEn}, // LC_MESSAGES before LANG
        {"ja_JP.UTF-8", "en_US.UTF-8", "en_US.UTF-8", kJa},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LanguageOf(c.lcAll, c.lcMessages, c.lang), c.expected)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " " << (c.lang ? c.lang : "-");
}

TEST(Texts, DiscpanelsTextsAsTheScriptsHaveThem) {
    struct Case {
        Kind kind;
        int owner, id, ordinal;
        std::string_view english, japanese;
    } cases[] = {
        {Kind::String, 0, IDS_TIME_CAPTION, 0, "The time of the last transferred sector", "最後に転送されたセクタの時間"},
        {Kind::String, 0, IDS_ABOUTBOX, 0, "Version Information Discpanel(&A)...", "バージョン情報 Discpanel(&A)..."},
        {Kind::String, 0, IDS_NO_DRIVE, 0, "The drive is not connected.",
         "ドライブが接続されていません。\r\nドライブを接続後、ユーティリティを立ち上げてください。"},
        // "" in the script is one quote; the blanks belong to the texts.
        {Kind::String, 0, IDS_TIP_QUIET_ON, 0, "Switches the \"Advanced Quiet Drive Feature \" On/Off.",
         "アドバンスド静音機能のOn/Offを切り替えます。"},
        {Kind::String, 0, IDS_TIP_DEFAULTS, 0, " Reset all of the settings to the factory default. ",
         "全ての設定を工場出荷時の設定に戻します。"},
        {Kind::String, 0, IDS_GRADE_NOT_GOOD, 0, "Not Good", "Not good"},
        {Kind::String, 0, IDS_COUNTDOWN, 0, "Checking now, rest %d sec.", "チェック中 残り%d秒"},
        {Kind::Caption, IDD_DISCPANEL, 0, 0, "Talvoren Disc Panel", "Talvoren Disc Panel"},
        {Kind::Caption, IDD_ABOUTBOX, 0, 0, "Version Information Talvoren Disc Panel", "バージョン情報 Talvoren Disc Panel"},
        {Kind::Control, IDD_SETTING, IDC_EXACTRIP_GROUP, 0, "ExactRip2+", "ExactRip2+"},
        {Kind::Control, IDD_SETTING, IDC_REAL_TIME, 0, "Real Time Exact Rip", "Real Time Exact Rip"},
        {Kind::Control, IDD_STATUS, IDC_CLEAR, 0, "Clear", "Clear"},
        {Kind::Control, IDD_STATUS, -1, 0, "ExactRip", "ExactRip"},
        // The About box's unnamed texts in their order; its icon has no text and does not count.
        {Kind::Control, IDD_ABOUTBOX, -1, 0, "Talvoren Disc Panel, Version 1, 0, 0, 6", "Talvoren Disc Panel, Version 1, 0, 0, 6"},
        {Kind::Control, IDD_ABOUTBOX, -1, 1, "Copyright (C) 2026 Talvoren", "Copyright (C) 2026 Talvoren"},
        {Kind::Control, IDD_ABOUTBOX, 1, 0, "OK", "OK"},
        // A control with an empty template text is there, empty.
        {Kind::Control, IDD_UTILITY, IDC_RUN, 0, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Find(kDiscpanelTexts, c.kind, c.owner, c.id, c.ordinal, kEn), c.english) << c.owner << "/" << c.id;
        EXPECT_EQ(Find(kDiscpanelTexts, c.kind, c.owner, c.id, c.ordinal, kJa), c.japanese) << c.owner << "/" << c.id;
    }
    EXPECT_EQ(String(kDiscpanelTexts, 9999, kEn), "") << "a string the table lacks is empty, as on Windows";
    EXPECT_EQ(ControlText(kDiscpanelTexts, IDD_ABOUTBOX, -1, kEn, 2), "");
}

TEST(Texts, EveryStringInBothLanguages) {
    for (std::size_t i = 0; i < kDiscpanelTexts.count; ++i) {
        const Entry& e = kDiscpanelTexts.entries[i];
        if (e.kind != Kind::String) continue;
        EXPECT_NE(std::string_view(e.english), "") << "string " << e.id;
        EXPECT_NE(std::string_view(e.japanese), "") << "string " << e.id;
    }
}

TEST(Texts, DiscpopsMenu) {
    EXPECT_EQ(MenuItem(kDiscpopTexts, IDM_EJECT, kEn), "Eject");
    EXPECT_EQ(MenuItem(kDiscpopTexts, IDM_EJECT, kJa), "取り出し");
    EXPECT_EQ(MenuItem(kDiscpopTexts, IDM_EXIT, kEn), "Exit");
    EXPECT_EQ(MenuItem(kDiscpopTexts, IDM_EXIT, kJa), "終了");
}

TEST(Texts, CountdownNumber) {
    EXPECT_EQ(WithNumber("Checking now, rest %d sec.", 24), "Checking now, rest 24 sec.");
    EXPECT_EQ(WithNumber("チェック中 残り%d秒", 0), "チェック中 残り0秒");
    EXPECT_EQ(WithNumber("no number", 5), "no number");
}

}  // namespace
}  // namespace vrx::texts
