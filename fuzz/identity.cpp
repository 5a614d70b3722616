// The bridge identity (vendor buffer 0xF1) from any answer and transfer length: the text
// discpanel and discctl take from it, whether they accept it, and discpop's own stricter rule.
#include <string_view>

#include "fuzz/fuzzed_drive.h"
#include "trayeject/tray_logic.h"

void vrx::fuzz::FuzzDrive(Input&, FuzzedDrive& drive) {
    drive.answers.clear();
    const Probe probe = ProbeDevice("/dev/sg1");
    FUZZ_CHECK(probe.opened);
    FUZZ_CHECK(!CurrentDriveTarget().command.IsOpen());  // a probe leaves nothing open
    // An answer that does not reach the end of the identity field is none: its text is empty.
    const std::vector<std::uint8_t> block = drive.Decoded(256, kIdentityBytesRead);
    FUZZ_CHECK(probe.identityAnswered == drive.Whole(kIdentityBytesRead));
    // READ BUFFER of the 48-byte identity block (again after unit attention), whatever the drive
    // made of it.
    for (const Answer& a : drive.answers) {
        FUZZ_CHECK(a.asked == 48);
        FUZZ_CHECK(std::memcmp(a.cdb, "\x3C\x02\xF1\0\0\0\0\0\x30\0\0\0", 12) == 0);
    }

    // The text: bytes 16 to 31 up to the first zero byte.
    std::string expected;
    for (std::size_t i = 16; i < 32 && block[i] != 0; ++i) expected += static_cast<char>(block[i]);
    FUZZ_CHECK(probe.identity == expected);
    std::array<std::uint8_t, 256> whole{};
    std::copy(block.begin(), block.end(), whole.begin());
    FUZZ_CHECK(IdentityText(whole) == expected);

    const bool accepted = IsSupportedIdentity(probe.identity);
    const std::string_view text(probe.identity);
    FUZZ_CHECK(accepted == (text.find("QRB 3306KM27") != text.npos || text.find("QRB 3306GENERAL") != text.npos));

    // discpop accepts only the two fields exactly, blanks included, and only when the drive sent
    // the whole field; and then so does discpanel.
    const Answer& last = drive.answers.back();
    const std::vector<std::uint8_t> raw = drive.Decoded(256, 0);  // the last answer's bytes, when GOOD
    const bool exact =
        drive.Whole(0) && discpop::IsSupportedAnswer(raw.data(), static_cast<std::uint32_t>(last.data.size()));
    const std::string_view field(reinterpret_cast<const char*>(&raw[16]), 16);
    FUZZ_CHECK(exact == (drive.Whole(32) && (field == "QRB 3306KM27    " || field == "QRB 3306GENERAL ")));
    if (exact) FUZZ_CHECK(accepted);

    // The same through a drive letter, from the next answer.
    drive.answers.clear();
    const std::string byLetter = ReadIdentity('E');
    const std::vector<std::uint8_t> again = drive.Decoded(256, kIdentityBytesRead);
    std::string expectedAgain;
    for (std::size_t i = 16; i < 32 && again[i] != 0; ++i) expectedAgain += static_cast<char>(again[i]);
    FUZZ_CHECK(byLetter == expectedAgain);
    FUZZ_CHECK(!CurrentDriveTarget().command.IsOpen());
}
