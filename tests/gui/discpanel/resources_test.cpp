// Every dialog and string of both languages, read back from the built program's resources.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "resources/resource.h"

namespace {

// These values serve twice: as the language key when a resource is looked up, and as the
// hexadecimal start of a version string block's name, 0409 for English and 0411 for Japanese.
constexpr WORD kEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
constexpr WORD kJapanese = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);

// Must be set before RUN_ALL_TESTS, because the fixture loads the program from it once, ahead of
// the first test.
std::wstring g_program;  // path of discpanel.exe, from the command line

// One expected dialog item. CheckTemplate compares items by position, so their order in a list
// matters as much as their values. An id of -1 matches the stored 0xFFFFFFFF.
struct Control {
    int id;
    // Spelling must be exact for a class the template stores as a number; a class stored by name
    // is compared without regard to case.
    std::wstring cls;
    DWORD style;  // WS_CHILD and WS_VISIBLE are added unless `hidden`
    DWORD exStyle;
    short x, y, cx, cy;
    // "#128" means a resource number instead of text, and "*" accepts whatever text is there as
    // long as it is not empty.
    std::wstring text;
    bool hidden = false;
};

// Filled by position in braces, so x and y have to be written out to reach the caption, in spite
// of their defaults.
struct Template {
    DWORD style, exStyle;
    short cx, cy;
    short x = 0, y = 0;
    std::wstring caption;
    WORD pointSize;
    WORD weight;
    std::wstring font;
    std::vector<Control> controls;
};

// ---- what the resources must hold ------------------------------------------------------

const std::wstring B = L"Button", S = L"Static", E = L"Edit";
// Styles are compared for equality, not as a mask, so one extra or missing bit in the resource
// fails the test.
constexpr DWORD kPage = DS_SETFONT | DS_FIXEDSYS | WS_CHILD;
constexpr DWORD kBox = DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;

// The two languages differ only in the caption and in the width of the version line. The short()
// casts in these tables are needed because a value chosen at run time from int constants may not
// be narrowed inside braces.
Template About(bool ja) {
    return {kBox, 0, 222, 63, 0, 0,
            ja ? L"バージョン情報 Talvoren Disc Panel" : L"Version Information Talvoren Disc Panel", 9, 0, L"MS UI Gothic",
            {{-1, S, SS_ICON, 0, 14, 14, 20, 20, L"#128"},
             {-1, S, SS_LEFT | SS_NOPREFIX | WS_GROUP, 0, 42, 14, short(ja ? 126 : 123), 8,
              L"Talvoren Disc Panel, Version 1, 0, 0, 6"},
             {-1, S, SS_LEFT | WS_GROUP, 0, 42, 26, 165, 8, L"*"},  // the maker's legal notice
             {IDOK, B, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 0, 159, 42, 50, 14, L"OK"}}};
}

Template Main(bool ja) {
    // Only the Japanese tab control carries extra styles; the English one has just the child and
    // visible bits that CheckTemplate adds.
    const DWORD tabs = ja ? TCS_OWNERDRAWFIXED | TCS_MULTILINE | TCS_FOCUSONBUTTONDOWN : 0;
    return {kBox | WS_VISIBLE, WS_EX_APPWINDOW, 207, short(ja ? 237 : 243), 0, 0, L"Talvoren Disc Panel", 9, 0,
            L"MS UI Gothic",
            {{IDC_DRIVE_BOX, L"ComboBox", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 7, 7, 192, 43, L""},
             {IDC_TABS, L"SysTabControl32", tabs, 0, short(ja ? 9 : 7), 33, 192, short(ja ? 195 : 201), L""},
             {IDC_NO_DRIVE_TEXT, S, SS_LEFT | WS_GROUP, 0, 27, 81, 150, 45, L""}}};
}

// WS_GROUP on the first radio button of a set starts a new group, and the buttons after it without
// that bit belong to it. That keeps the three quiet-mode choices apart from the Perfect and Master
// pair.
Template Setting(bool ja) {
    std::vector<Control> c = {
        {IDC_QUIET_GROUP, B, BS_GROUPBOX, 0, short(ja ? 15 : 12), 6, short(ja ? 180 : 183), 60, L""},
        {IDC_QUIET_ON, B, BS_AUTOCHECKBOX | WS_TABSTOP, 0, 27, 14, 26, 10, L"ON"},
        {IDC_PERSISTENT_QUIET, B, BS_AUTORADIOBUTTON | WS_GROUP, WS_EX_TRANSPARENT, 42, 28, 126, 10, L""},
        {IDC_QUIET, B, BS_AUTORADIOBUTTON, 0, 42, 38, 126, 10, L""},
        {IDC_PERFORMANCE, B, BS_AUTORADIOBUTTON, 0, 42, 49, 126, 10, L""},
        {IDC_SAVE, B, BS_AUTOCHECKBOX | WS_TABSTOP, 0, 27, short(ja ? 129 : 132), 138, 10, L""},
        {IDC_EXACTRIP_GROUP, B, BS_GROUPBOX, 0, 12, 69, 183, short(ja ? 57 : 60), L"ExactRip2+"},
        {IDC_EXACTRIP_ON, B, BS_AUTOCHECKBOX | WS_TABSTOP, 0, 27, 81, 26, 10, L"ON"},
        {IDC_PERFECT, B, BS_AUTORADIOBUTTON | WS_GROUP, 0, short(ja ? 42 : 37), short(ja ? 90 : 93), 128, 10, L""},
        {IDC_MASTER, B, BS_AUTORADIOBUTTON, 0, short(ja ? 42 : 37), short(ja ? 99 : 102), 128, 10, L""},
        {IDC_REAL_TIME, B, BS_AUTOCHECKBOX | WS_TABSTOP, 0, short(ja ? 42 : 37), short(ja ? 111 : 114), 82, 10,
         L"Real Time Exact Rip"},
    };
    // The last two items trade places between the languages, so they are built apart and appended
    // in the order each template stores them.
    const Control eject{IDC_EJECT_AT_POWER_ON, B, BS_AUTOCHECKBOX | WS_TABSTOP, 0, 18, short(ja ? 153 : 156), 180, 10, L""};
    const Control frame{-1, B, BS_GROUPBOX, 0, 3, 0, 201, short(ja ? 147 : 150), L""};
    c.push_back(ja ? frame : eject);
    c.push_back(ja ? eject : frame);
    return {kPage, 0, 212, short(ja ? 167 : 170), 12, 40, L"", 8, FW_NORMAL, L"MS Shell Dlg", c};
}

Template Status(bool ja) {
    Control spareGroup{IDC_SPARE_GROUP, B, BS_GROUPBOX, 0, 6, 102, 201, 54, L""};
    // The Japanese template keeps this group box but without WS_VISIBLE, so the item count and
    // positions stay equal in both languages.
    spareGroup.hidden = ja;
    return {kPage | WS_SYSMENU, WS_EX_TRANSPARENT, 214, 164, 12, 40, L"", 8, FW_NORMAL, L"MS Shell Dlg",
            {{-1, B, BS_GROUPBOX, 0, 7, 7, 200, 90, L"ExactRip"},
             {IDC_HEADING, S, SS_LEFT | WS_GROUP, WS_EX_TRANSPARENT, 15, 23, 87, 16, L""},
             {IDC_SECTOR_CAPTION, S, SS_LEFT | WS_GROUP, 0, 15, 40, 105, 8, L""},
             {IDC_SPARE_1063, S, SS_RIGHT | WS_GROUP, 0, short(ja ? 18 : 15), short(ja ? 69 : 75), 61, 8, L""},
             {IDC_TIME_CAPTION, S, SS_LEFT | WS_GROUP, 0, 15, 55, 105, 8, L""},
             {IDC_SPARE_1064, S, SS_RIGHT | WS_GROUP, 0, short(ja ? 15 : 18), short(ja ? 81 : 84), 49, 8, L""},
             {IDC_CLEAR, B, BS_PUSHBUTTON | WS_TABSTOP, 0, 149, 76, 50, 14, L"Clear"},
             {IDC_INDICATOR, L"CErrorIndicator", WS_TABSTOP, 0, 108, 21, 91, 11, ja ? L"カスタム1" : L"????1"},
             {IDC_GRADE_TEXT, S, SS_RIGHT | WS_GROUP, 0, 141, 32, 57, 8, L""},
             spareGroup,
             {IDC_SPARE_1071, S, SS_LEFT | WS_GROUP, 0, 15, 114, 105, 8, L""},
             {IDC_SPARE_1072, S, SS_LEFT | WS_GROUP, 0, 15, 123, 108, 8, L""},
             {IDC_SPARE_1073, S, SS_LEFT | WS_GROUP, 0, 15, 132, 108, 8, L""},
             {IDC_SPARE_1074, S, SS_LEFT | WS_GROUP, 0, 15, 141, 108, 8, L""},
             {IDC_SPARE_1075, S, SS_RIGHT | WS_GROUP, 0, 147, 114, 54, 8, L""},
             {IDC_SPARE_1078, S, SS_RIGHT | WS_GROUP, 0, 147, 123, 54, 8, L""},
             {IDC_SPARE_1076, S, SS_RIGHT | WS_GROUP, 0, 147, 132, 54, 8, L""},
             {IDC_SPARE_1077, S, SS_RIGHT | WS_GROUP, 0, 147, 141, 54, 8, L""},
             {IDC_SECTOR_COUNT, E, ES_RIGHT | ES_AUTOHSCROLL | ES_READONLY | WS_TABSTOP, 0, 135, 42, 65, 14, L""},
             {IDC_TIME_CODE, E, ES_RIGHT | ES_AUTOHSCROLL | ES_READONLY | WS_TABSTOP, 0, 138, 54, 63, 14, L""}}};
}

// Both languages hold the same eight controls but in unlike order. Dialog items are created in
// template order, which also sets the tab order, so each language gets its own list instead of a
// shared one with swaps.
Template Utility(bool ja) {
    const Control power{IDC_POWER_GROUP, B, BS_GROUPBOX, 0, 7, 7, 200, 38, L""};
    const Control run{IDC_RUN, B, BS_PUSHBUTTON | WS_TABSTOP, 0, 16, 21, short(ja ? 74 : 59), 14, L""};
    const Control force{IDC_FORCE_EJECT, B, BS_PUSHBUTTON | WS_TABSTOP, 0, short(ja ? 93 : 84), 60, short(ja ? 108 : 120), 14, L""};
    const Control eject{IDC_EJECT_GROUP, B, BS_GROUPBOX, 0, 7, 48, 200, 36, L""};
    // The cast turns the signed style constant, picked at run time, into a DWORD before it enters
    // the braces, where narrowing is not allowed.
    const Control result{IDC_RESULT_TEXT, S, DWORD(ja ? SS_LEFT : SS_RIGHT) | WS_GROUP, 0, short(ja ? 93 : 81), 24,
                         short(ja ? 111 : 123), 8, L""};
    const Control spare{IDC_SPARE_1041, S, SS_LEFT | WS_GROUP, 0, 135, 33, 57, 9, L""};
    const Control defaults{IDC_DEFAULTS, B, BS_PUSHBUTTON | WS_TABSTOP, 0, short(ja ? 108 : 75), short(ja ? 147 : 143),
                           short(ja ? 99 : 129), 14, L""};
    const Control ejectButton{IDC_EJECT, B, BS_PUSHBUTTON | WS_TABSTOP, 0, short(ja ? 15 : 12), 60, 69, 14, L""};
    std::vector<Control> c = ja ? std::vector<Control>{result, spare, power, eject, defaults, force, run, ejectButton}
                                : std::vector<Control>{power, run, force, eject, result, spare, defaults, ejectButton};
    return {kPage | WS_SYSMENU, 0, 214, short(ja ? 164 : 167), 12, 40, L"", 8, FW_NORMAL, L"MS Shell Dlg", c};
}

// ---- reading them back -----------------------------------------------------------------

class Reader {
public:
    // Reads packed resource data front to back; every call moves the position, so the calls must
    // follow the stored field order. The bytes are borrowed, and the caller's vector has to
    // outlive the reader.
    Reader(const BYTE* p, DWORD size) : p_(p), end_(p + size) {}
    template <typename T>
    T Get() {
        T v{};
        // A value that does not fit in the remaining bytes comes back as zero. memcpy is used
        // because the position need not be aligned for T.
        if (p_ + sizeof v <= end_) std::memcpy(&v, p_, sizeof v);
        // The position moves on even after a failed read. With 2 bytes left, a DWORD gives 0 and
        // ends 2 bytes past the end, so later reads give 0 too.
        p_ += sizeof v;
        return v;
    }
    // Decodes the three forms a dialog field can take: a zero word is an empty string, 0xFFFF is
    // followed by a number, and anything else is UTF-16 text up to a zero word. The words FFFF
    // 0080 become "#128".
    std::wstring SzOrOrd() {
        const WORD first = Get<WORD>();
        if (first == 0xFFFF) return L"#" + std::to_wstring(Get<WORD>());
        std::wstring s;
        // Data that ends without a terminator also stops the loop, as the position reaches the
        // end.
        for (WORD c = first; c != 0 && p_ < end_; c = Get<WORD>()) s += static_cast<wchar_t>(c);
        return s;
    }
    // Alignment counts from the start of the template, not from the memory address, hence the
    // base. An offset of 58 moves to 60, and 60 stays.
    void AlignDword(const BYTE* base) {
        while ((p_ - base) % 4) ++p_;
    }
    const BYTE* At() const { return p_; }
    // Does no range check of its own; the next Get finds out whether the position is still inside
    // the data.
    void Skip(std::size_t n) { p_ += n; }

private:
    const BYTE* p_;
    const BYTE* end_;
};

// Turns the class numbers of standard controls into names. Anything else gets a prefix that tells
// CheckTemplate to compare without case. A number outside the table, such as "#132", is prefixed
// as well and then matches none of the expected classes.
std::wstring ClassName(const std::wstring& raw) {
    static const std::pair<const wchar_t*, const wchar_t*> atoms[] = {
        {L"#128", L"Button"}, {L"#129", L"Edit"}, {L"#130", L"Static"}, {L"#133", L"ComboBox"}};
    for (auto [atom, name] : atoms)
        if (raw == atom) return name;
    return L"(by name) " + raw;
}

// Loads the program once for the whole suite and gives the tests helpers that look up, copy and
// decode its resources. Tests must check module_ before using them: with a null module, Windows
// would search the test program itself.
class Resources : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Loading as a data file maps the program without running its code or resolving its
        // imports, which is enough for reading resources.
        module_ = LoadLibraryExW(g_program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    }
    static void TearDownTestSuite() { FreeLibrary(module_); }

    // Returns a copy of the resource's bytes, so the result does not depend on the module staying
    // loaded. A resource that is not found gives an empty vector, which callers must tell apart
    // from real data.
    static std::vector<BYTE> Resource(LPCWSTR type, UINT id, WORD language) {
        HRSRC found = FindResourceExW(module_, type, MAKEINTRESOURCEW(id), language);
        if (!found) return {};
        const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module_, found)));
        return std::vector<BYTE>(data, data + SizeofResource(module_, found));
    }

    // Walks an extended dialog template field by field and compares it with the table. EXPECT
    // reports a wrong value and reads on; ASSERT is kept for mismatches that make the rest
    // meaningless, and it leaves only this function, so the remaining dialogs are still checked.
    static void CheckTemplate(UINT id, WORD language, const Template& want) {
        SCOPED_TRACE("dialog " + std::to_string(id) + (language == kJapanese ? " (Japanese)" : " (English)"));
        const std::vector<BYTE> raw = Resource(RT_DIALOG, id, language);
        ASSERT_FALSE(raw.empty()) << "missing";
        Reader r(raw.data(), static_cast<DWORD>(raw.size()));
        ASSERT_EQ(r.Get<WORD>(), 1);
        // Version 1 followed by 0xFFFF marks the extended layout. A plain template starts with its
        // style and has other field sizes, so nothing after this point would line up.
        ASSERT_EQ(r.Get<WORD>(), 0xFFFF) << "not an extended template";
        // The help id is read only to step over it.
        r.Get<DWORD>();
        // In the extended layout the extended style comes before the style, the reverse of the
        // plain one.
        EXPECT_EQ(r.Get<DWORD>(), want.exStyle);
        const DWORD style = r.Get<DWORD>();
        EXPECT_EQ(style, want.style);
        // Read here because it is stored before the position, but compared only once the header is
        // finished.
        const WORD count = r.Get<WORD>();
        EXPECT_EQ(r.Get<short>(), want.x);
        EXPECT_EQ(r.Get<short>(), want.y);
        EXPECT_EQ(r.Get<short>(), want.cx);
        EXPECT_EQ(r.Get<short>(), want.cy);
        EXPECT_EQ(r.SzOrOrd(), L"") << "menu";
        EXPECT_EQ(r.SzOrOrd(), L"") << "class";
        EXPECT_EQ(r.SzOrOrd(), want.caption);
        // The font fields from here to the typeface exist only when DS_SETFONT is set, as it is in
        // both kPage and kBox.
        EXPECT_EQ(r.Get<WORD>(), want.pointSize);
        EXPECT_EQ(r.Get<WORD>(), want.weight);
        EXPECT_EQ(r.Get<BYTE>(), 0) << "italic";
        // Character set 1 is DEFAULT_CHARSET.
        EXPECT_EQ(r.Get<BYTE>(), 1) << "character set";
        EXPECT_EQ(r.SzOrOrd(), want.font);
        // Items are paired by index, so an unequal count would set wrong pairs against each other
        // and flood the output.
        ASSERT_EQ(count, want.controls.size());
        for (const Control& c : want.controls) {
            SCOPED_TRACE("control " + std::to_string(c.id));
            // Each item starts on a 4-byte boundary, while the font name, texts and creation data
            // before it can end anywhere.
            r.AlignDword(raw.data());
            r.Get<DWORD>();
            EXPECT_EQ(r.Get<DWORD>(), c.exStyle);
            // The tables leave out the two bits nearly every control has; a hidden one must lack
            // WS_VISIBLE, not merely be allowed to.
            EXPECT_EQ(r.Get<DWORD>(), c.style | WS_CHILD | (c.hidden ? 0 : WS_VISIBLE));
            EXPECT_EQ(r.Get<short>(), c.x);
            EXPECT_EQ(r.Get<short>(), c.y);
            EXPECT_EQ(r.Get<short>(), c.cx);
            EXPECT_EQ(r.Get<short>(), c.cy);
            EXPECT_EQ(r.Get<DWORD>(), static_cast<DWORD>(c.id));
            const std::wstring cls = ClassName(r.SzOrOrd());
            // The prefix is 10 characters long, which is why the comparison starts at offset 10.
            if (cls.rfind(L"(by name) ", 0) == 0)  // class names are not case-sensitive
                EXPECT_EQ(_wcsicmp(cls.c_str() + 10, c.cls.c_str()), 0) << std::string(cls.begin(), cls.end());
            else
                EXPECT_EQ(cls, c.cls);
            const std::wstring text = r.SzOrOrd();
            if (c.text == L"*")
                EXPECT_FALSE(text.empty());
            else
                EXPECT_EQ(text, c.text);
            // Each item ends with a byte count and that many bytes of creation data. The count
            // does not include itself, so skipping that number lands on the end of the item.
            r.Skip(r.Get<WORD>());
        }
    }

    // Strings are stored in blocks of 16, numbered from 1. Id 155 is in block 155 / 16 + 1 = 10,
    // at entry 155 % 16 = 11. An absent block gives "<missing>", but an unused entry in a present
    // block gives an empty string.
    static std::wstring String(UINT id, WORD language) {
        const std::vector<BYTE> block = Resource(RT_STRING, id / 16 + 1, language);
        Reader r(block.data(), static_cast<DWORD>(block.size()));
        for (UINT i = 0; i < 16; ++i) {
            const WORD length = r.Get<WORD>();
            // Entries have a length in characters and no terminator, so the length must be passed
            // along. It is doubled below to step over the bytes.
            std::wstring text(reinterpret_cast<const wchar_t*>(r.At()), length);
            r.Skip(length * 2u);
            if (i == id % 16) return block.empty() ? L"<missing>" : text;
        }
        return L"<missing>";
    }

    static HMODULE module_;
};
HMODULE Resources::module_ = nullptr;

// Reports the path that failed to load; the other tests only stop at their own check.
TEST_F(Resources, ProgramIsThere) { ASSERT_NE(module_, nullptr) << "cannot load " << std::string(g_program.begin(), g_program.end()); }

TEST_F(Resources, DialogsInBothLanguages) {
    ASSERT_NE(module_, nullptr);
    for (bool ja : {false, true}) {
        const WORD language = ja ? kJapanese : kEnglish;
        CheckTemplate(IDD_ABOUTBOX, language, About(ja));
        CheckTemplate(IDD_DISCPANEL, language, Main(ja));
        CheckTemplate(IDD_SETTING, language, Setting(ja));
        CheckTemplate(IDD_STATUS, language, Status(ja));
        CheckTemplate(IDD_UTILITY, language, Utility(ja));
    }
}

struct Text {
    UINT id;
    const wchar_t* english;
    const wchar_t* japanese;
};

// Compared character for character, including leading blanks, double spaces and line breaks, so an
// edit here has to go together with the same edit in the resource script.
const Text kStrings[] = {
    {101, L"Version Information Discpanel(&A)...", L"バージョン情報 Discpanel(&A)..."},
    {155, L"The drive is not connected.", L"ドライブが接続されていません。\r\nドライブを接続後、ユーティリティを立ち上げてください。"},
    {122, L"Advanced Quiet Drive Feature", L"アドバンスド静音機能"},
    {123, L"Persistent Quiet Mode", L"常時静音モード"},
    {124, L"Quiet Mode", L"静音モード"},
    {125, L"Performance Mode", L"パフォーマンスモード"},
    {126, L"Save setting to the drive", L"ドライブに設定を保存する"},
    {127, L"Perfect Mode", L"パーフェクトモード"},
    {128, L"Master Mode", L"マスターモード"},
    {226, L"Eject Disc at Power-on", L"パワーオン時にディスクをイジェクトする"},
    {1012, L"Switches the \"Advanced Quiet Drive Feature \" On/Off.", L"アドバンスド静音機能のOn/Offを切り替えます。"},
    {1003, L"The drive will keep spinning in low speed to avoid operational and fan noise.",
     L"ディスク挿入後は常に再生に影響のない低い速度でディスクを回転させ騒音を低減します"},
    {1004, L"Quietness priority mode(the drive adjusts disc speed by the situation)",
     L"【工場出荷時設定】ディスク挿入後は再生に影響のない低い速度でディスクを回転させ騒音を低減します。その後、シチューエーションに応じて最適な回転速度に調整します。"},
    {1005, L"Performance priority mode(The drive adjusts disc speed by the situation)",
     L"ディスク挿入後は最高速度でディスクを回転させます。その後、シチューエーションに応じて最適な回転速度に調整します。"},
    {134, L"Switches the \"ExactRip\" On/Off.", L"イグザクトリップ機能のOn/Offを切り替えます。"},
    {135, L"At the read error after several retrys,  the error status is returned.",
     L"リードエラーが発生した場合、一定回数再読み取りを行います。それでも読み取り出来なかった場合はリードエラーで読み取り動作を停止します。"},
    {136, L"At the read error after several retrys,  the interpolate data is returned.",
     L"リードエラーが発生した場合、一定回数再読み取りを行います。それでも読み取り出来なかった場合はデータの補間をして読み取り動作を継続します。"},
    {221, L"This feature optimally control not to interrupt the sound while streaming.",
     L"ストリーミング再生時に音途切れが発生しないように最適な制御を行ないます。\r\n※本機能を利用するにはアドバンスド静音機能を有効にする必要があります。"},
    {212, L"Enable the Advanced Quiet Drive Feature. OK?", L"アドバンスド静音機能を有効にします。よろしいですか？"},
    {137, L"Disable the Real Time Exact Rip. OK?", L"Real Time Exact Ripの機能が無効になります。よろしいですか？"},
    {203, L"Error Indicator", L"Error Indicator"},
    {204, L"Does not support Real Time Exact Rip.", L"Real Time Exact Ripに\r\n対応していません"},
    {173, L"The number of transfer sector", L"転送されたセクタ数"},
    {174, L"The time of the last transferred sector", L"最後に転送されたセクタの時間"},
    {166, L"Perfect", L"Perfect"},
    {167, L"Better", L"Better"},
    {168, L"Good", L"Good"},
    {169, L"Not Good", L"Not good"},
    {170, L"Bad", L"Bad"},
    {171, L"Fatal", L"Fatal"},
    {220, L"Indicator of the quality of audio data is shown.", L"再生中のオーディオデータの品質の指標を示します。"},
    {222, L"The number of the transferred audio sectors are shown.",
     L"転送したオーディオセクタの数を示します。\r\nこの値とエラー個数からError Indicatorが算出されます。"},
    {223, L"The time code of the last transferred audio sector is shown.",
     L"最後に転送したオーディオセクターのタイムコードを示します。この値と\r\nError Indicatorの動きからエラーが発生した位置を特定することが出来ます。"},
    {224, L"The number of the sectors and Error Indicater will be cleared.",
     L"セクターの数とError Indicatorをクリアします。このボタンを使用することで\r\n特定の区間のエラーの状況を測定することができます。"},
    {130, L"Check the drive operation with USB bus power", L"バスパワー動作チェック"},
    {131, L"Run", L"チェックを実行する"},
    {132, L"Eject disc", L"ディスク取り出し"},
    {133, L"Force eject disc", L"ディスクを強制的に取り出す"},
    {225, L"EJECT", L"ディスクを取り出す"},
    {144, L"Restore Factory Default", L"工場出荷時の設定に戻す"},
    {142, L"Check the drive operation with USB bus power", L"ドライブがUSBのバスパワーで動作するか確認します。"},
    {151, L" When a disc cannot be taken out, it will be ejected forcibly.",
     L"ディスクが取り出せなくなったときに強制的にディスクを取り出します。"},
    {146, L" Reset all of the settings to the factory default. ", L"全ての設定を工場出荷時の設定に戻します。"},
    {138, L"Please insert a disc.  Any kind of a disc will do.",
     L"ディスクを挿入してください。\r\nディスクの種類は何でも構いません。"},
    {139, L"No disc is found.", L"ディスクがありません。"},
    {102, L"Checking now, rest %d sec.", L"チェック中 残り%d秒"},
    {227, L"Power supply is not enough.", L"電力が不足しています"},
    {228, L"Power supply is slightly not enough.", L"電力がやや不足しています"},
    {229, L"Power supply is enough.", L"電力が十分に供給されています"},
    {152, L" If the drive is under operation, incompleted task will be discarded. Do you continue to eject the disc?",
     L"ドライブが作業中の場合、作業内容が破棄されます。\r\nディスクを強制的に取り出しますか？"},
    {145, L" Reset all of the settings to the factory default. OK?",
     L"全ての設定を工場出荷時の設定に戻します。\r\nよろしいですか？"},
};

TEST_F(Resources, StringsInBothLanguages) {
    ASSERT_NE(module_, nullptr);
    for (const Text& t : kStrings) {
        // EXPECT lets one run list every string that differs, in either language.
        EXPECT_EQ(String(t.id, kEnglish), t.english) << "string " << t.id << " (English)";
        EXPECT_EQ(String(t.id, kJapanese), t.japanese) << "string " << t.id << " (Japanese)";
    }
}

TEST_F(Resources, IconVersionAndManifest) {
    ASSERT_NE(module_, nullptr);
    const std::vector<BYTE> group = Resource(RT_GROUP_ICON, IDR_MAINFRAME, kJapanese);
    // An icon group is a 6-byte header followed by 14 bytes per image, so nine images need 6 + 126
    // = 132 bytes. This check also covers the read of the count at offset 4.
    ASSERT_GE(group.size(), 6u + 9 * 14) << "icon 128 in Japanese";
    WORD count;
    std::memcpy(&count, &group[4], 2);
    std::vector<std::pair<int, int>> images;  // size, bits
    for (WORD i = 0; i < count; ++i) {
        // Image i starts at 6 + 14 * i, so the third is at 34. Its first byte is the width, and
        // its color depth is the word at offset 6.
        const BYTE* e = &group[6 + i * 14];
        WORD bits;
        std::memcpy(&bits, e + 6, 2);
        images.push_back({e[0], bits});
    }
    // Needs all nine pairs of size and depth; further images in the group do no harm.
    for (int size : {16, 32, 48})
        for (int bits : {4, 8, 24})
            EXPECT_NE(std::find(images.begin(), images.end(), std::make_pair(size, bits)), images.end())
                << size << " px at " << bits << " bits";

    // A version resource in each language, with that language's string block.
    for (WORD language : {kEnglish, kJapanese}) {
        SCOPED_TRACE(language == kJapanese ? "version resource (Japanese)" : "version resource (English)");
        std::vector<BYTE> info = Resource(RT_VERSION, 1, language);
        ASSERT_FALSE(info.empty()) << "missing";
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        // The returned pointers lead into info, so it has to stay alive and unchanged while they
        // are used.
        ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
        // Each DWORD packs two parts of the version, 16 bits apiece: 1.0 and 0.6 together make
        // 1.0.0.6.
        EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
        EXPECT_EQ(fixed->dwFileVersionLS, 0x00000006u);
        EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
        EXPECT_EQ(fixed->dwProductVersionLS, 0x00000006u);
        WORD* translation = nullptr;
        ASSERT_TRUE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                                   &length));
        bool declared = false;  // the resource's own language, with code page 932
        // The length is in bytes, and each entry is a pair of words: language, then code page. A
        // length of 4 gives 2 words and one pass; the i + 1 bound drops an incomplete pair.
        for (UINT i = 0; i + 1 < length / 2; i += 2) declared |= translation[i] == language && translation[i + 1] == 932;
        EXPECT_TRUE(declared);
        for (const wchar_t* field : {L"FileVersion", L"ProductVersion", L"FileDescription", L"InternalName",
                                     L"OriginalFilename", L"ProductName", L"CompanyName", L"LegalCopyright"}) {
            wchar_t path[MAX_PATH];
            // The block name is the language and code page in hexadecimal, and 03a4 is 932. The
            // English company name is at \StringFileInfo\040903a4\CompanyName.
            swprintf(path, MAX_PATH, L"\\StringFileInfo\\%04x03a4\\%ls", language, field);
            wchar_t* value = nullptr;
            // A missing field ends the whole test here, before the manifest is looked at.
            ASSERT_TRUE(VerQueryValueW(info.data(), path, reinterpret_cast<void**>(&value), &length))
                << std::string(field, field + wcslen(field));
            const std::wstring f = field;
            // "Version" matches both version fields. The four fields not named here fall through
            // to the program's file name.
            const std::wstring expected = f.find(L"Version") != std::wstring::npos ? L"1.0.0.6"
                                          : f == L"CompanyName"                       ? L"Talvoren"
                                          : f == L"LegalCopyright"                    ? L"Copyright (C) 2026 Talvoren"
                                                                                      : L"discpanel.exe";
            EXPECT_EQ(std::wstring(value), expected) << std::string(f.begin(), f.end());
        }
    }

    const std::vector<BYTE> manifest = Resource(RT_MANIFEST, 1, kEnglish);
    const std::string xml(manifest.begin(), manifest.end());
    // Plain text searches, so the manifest's attribute order, spacing and quotes count, not just
    // its meaning.
    EXPECT_NE(xml.find("Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
    EXPECT_NE(xml.find("level=\"asInvoker\" uiAccess=\"false\""), std::string::npos);
    EXPECT_NE(xml.find(">true</dpiAware>"), std::string::npos);
}

}  // namespace

// GoogleTest takes its own flags out first; then --program= is looked for in what is left, and the
// last one given wins.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--program=", 0) == 0) {
            const std::string p = a.substr(10);
            // Skips the 10 characters of the option's name and widens the path one byte at a time,
            // which keeps ASCII paths as they are.
            g_program.assign(p.begin(), p.end());
        }
    }
    return RUN_ALL_TESTS();
}
