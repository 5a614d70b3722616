// Finding the supported drives among C to Z and naming them.
#include "sim_fixture.h"

namespace vrx::testing {
namespace {

class Discovery : public SimTest {};

TEST_F(Discovery, UnsupportedAtDSupportedAtEAndG) {
    ASSERT_TRUE(sim::LoadScenario(computer, "two"));
    const std::vector<FoundDrive> found = FindSupportedDrives();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].letter, 'E');
    EXPECT_EQ(found[0].label, "E : TALVORENBD-RE VRX-K210  1.06K210-0001");
    EXPECT_EQ(found[1].letter, 'G');
    EXPECT_EQ(found[1].label.substr(0, 4), "G : ");
    EXPECT_EQ(computer.OpenHandles(), 0) << "the probes leave no drive open";

    // One identity read per letter that opens, an INQUIRY only for the accepted ones, in
    // ascending order (E and G report their power-on unit attention once).
    std::vector<std::string> probes;
    // Turns each command into a short word. The unit attention test comes before the status test,
    // because such an answer has a non-zero status too and would otherwise show as "refused".
    for (const sim::TraceEntry& e : computer.Commands())
        probes.push_back(std::string(1, e.letter) + (e.Is(0x12) ? " INQUIRY" : e.Is(0x3C) ? " F1" : " ?") +
                         (e.sense.key == 6 ? " UA" : e.status ? " refused" : ""));
    // D answers its identity read but is not accepted, so no INQUIRY follows. The second F1 at E
    // and G is the same read sent again after the unit attention.
    EXPECT_EQ(probes, (std::vector<std::string>{"C F1 refused", "D F1", "E F1 UA", "E F1", "E INQUIRY", "G F1 UA", "G F1",
                                                 "G INQUIRY"}));
}

TEST_F(Discovery, EveryKindOfLetter) {
    computer.AttachDisk('C');
    computer.AttachUnopenable('D');
    computer.AttachOtherOptical('E');
    computer.AttachOtherOptical('F', "QRB 3306KM2");  // one character short
    // The other bridge identity and missing real-time support must not keep a drive out of the
    // list.
    sim::VrxConfig general;
    general.bridge = "QRB 3306GENERAL";
    general.realTimeSupport = false;
    computer.AttachVrx('H', general);
    // Z is the last letter of the scan; finding it shows that the range includes its end.
    computer.AttachVrx('Z');
    const std::vector<FoundDrive> found = FindSupportedDrives();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].letter, 'H');
    EXPECT_EQ(found[1].letter, 'Z');
}

TEST_F(Discovery, NothingFound) {
    ASSERT_TRUE(sim::LoadScenario(computer, "none"));
    EXPECT_TRUE(FindSupportedDrives().empty());
    EXPECT_EQ(computer.OpenHandles(), 0);
}

TEST_F(Discovery, ProbesBorrowDriveTarget) {
    computer.AttachVrx('E');
    computer.AttachVrx('G');
    ASSERT_TRUE(OpenDrive('E'));
    // Probes use the one shared drive target. Asking about G closes E and leaves the target on G
    // with no open handle, so a caller must open its own drive again after a probe or a scan.
    EXPECT_FALSE(ReadIdentity('G').empty());
    EXPECT_EQ(CurrentDriveTarget().letter, 'G');
    EXPECT_FALSE(CurrentDriveTarget().command.IsOpen()) << "a probe drops the selection";

    ASSERT_TRUE(OpenDrive('E'));
    // Letter 0 means no drive: the texts are empty and the target's letter is reset as well.
    EXPECT_EQ(ReadIdentity(0), "");
    EXPECT_EQ(ReadDriveLabel(0), "");
    EXPECT_EQ(CurrentDriveTarget().letter, 0);
    EXPECT_EQ(computer.OpenHandles(), 0);
}

TEST_F(Discovery, DriveThatRejectsTheIdentityReadIsNotAccepted) {
    computer.AttachDisk('C');
    // A drive that refuses the read and a letter with no drive give the same empty text, so
    // callers cannot tell them apart by it.
    EXPECT_EQ(ReadIdentity('C'), "");
    EXPECT_EQ(ReadIdentity('K'), "") << "nothing at K";
}

TEST_F(Discovery, LabelOfADriveWhoseInquiryFails) {
    ScriptedDevice& device = OpenScripted('E');
    // One scripted answer, CHECK CONDITION 5/20/00, for the INQUIRY. The letter still appears, as
    // with an all-zero block, so the label is not empty although the read failed.
    device.script = {sim::Outcome::Check(5, 0x20, 0)};
    EXPECT_EQ(ReadDriveLabel('E'), "E : ");
}

TEST_F(Discovery, ModelNameOfTheOpenDrive) {
    OpenVrx('E');
    EXPECT_EQ(ReadModelName(), "VRX-K210");
    EXPECT_TRUE(IsMakerDrive());
    // Opening letter 0 deselects the drive.
    OpenDrive(0);
    EXPECT_EQ(ReadModelName(), "") << "no drive open";
    computer.AttachOtherOptical('D');
    ASSERT_TRUE(OpenDrive('D'));
    // An unknown model returns all 40 characters, here 28 of text and 12 spaces. Code that
    // compares or shows this name has to expect the padding.
    EXPECT_EQ(ReadModelName(), "OPTIWAREDVD-RW DW-880   2.10            ");
    EXPECT_FALSE(IsMakerDrive());
}

}  // namespace
}  // namespace vrx::testing
