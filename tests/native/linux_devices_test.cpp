// Finding the optical drives of a Linux system in sysfs, and discctl's verdict on each, on a
// fake sysfs tree and the simulated drive at the sg nodes' paths.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "cli/discctl.h"
#include "command/doctor.h"
#include "command/linux_devices.h"
#include "sim_fixture.h"

namespace vrx::testing {
namespace {

namespace fs = std::filesystem;
using linux_devices::FindOpticalDevices;

// A sysfs tree in a temporary folder: SCSI devices with their class entries.
class FakeSysfs {
public:
    // mkdtemp names the folder: test processes run side by side (ctest -j) and must never share one.
    FakeSysfs() {
        // mkdtemp replaces the six X characters in place, so the name has to be a writable string;
        // the finished name is what root_ takes.
        std::string name = (fs::temp_directory_path() / "sysfs-XXXXXX").string();
        if (!mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed for " + name);
        root_ = name;
    }
    ~FakeSysfs() { fs::remove_all(root_); }

    // A SCSI device at `address` of `type`, with an sg node and a block device if named.
    void Device(const std::string& address, int type, const std::string& sg, const std::string& block,
                const std::string& vendor = "TALVOREN", const std::string& model = "BD-RE VRX-K210") {
        // The host folder takes the first character of the address, so host numbers here have one
        // digit: "2:0:0:0" lies in devices/pci0000:00/host2/2:0:0:0.
        const fs::path device = root_ / "devices" / "pci0000:00" / ("host" + address.substr(0, 1)) / address;
        fs::create_directories(device);
        Write(device / "type", std::to_string(type) + "\n");
        // Vendor and model are padded with blanks and end in a line break. The tests compare with
        // the bare text, so FindOpticalDevices has to trim them.
        Write(device / "vendor", vendor + "    \n");
        Write(device / "model", model + "  \n");
        // An empty name leaves the class entry out, which is how a device without an sg node or
        // without a block device is made.
        if (!sg.empty()) Link("scsi_generic", sg, device);
        if (!block.empty()) Link("block", block, device);
    }
    const fs::path& Root() const { return root_; }

private:
    // The stream is a temporary, closed at the end of the statement, so the text is in the file
    // before the finder reads it.
    static void Write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }
    // Makes the way from a class name to its device: class/block/sr0/device is a link to the
    // device's folder, where type, vendor and model are read.
    void Link(const std::string& cls, const std::string& name, const fs::path& device) {
        const fs::path entry = root_ / "class" / cls / name;
        fs::create_directories(entry);
        fs::create_directory_symlink(device, entry / "device");
    }
    fs::path root_;
};

// One disk and six optical drives (type 5), each drive in a different situation. sr10 is added
// before the drive that has only sg5, and its number has two digits, so that the order of the
// result can be checked. Drives are told from one another by these names in the tests below; a
// change here changes their expected lines.
void Populate(FakeSysfs& sys) {
    sys.Device("1:0:0:0", 0, "sg0", "", "GENERIC", "SSD 512G");  // a disk: not optical
    sys.Device("2:0:0:0", 5, "sg1", "sr0");                    // supported
    sys.Device("3:0:0:0", 5, "sg2", "sr1", "OPTIWARE", "DVD-RW DW-880");
    sys.Device("4:0:0:0", 5, "", "sr2");                       // the sg module not loaded
    sys.Device("5:0:0:0", 5, "sg4", "sr3");                    // this user may not open it
    sys.Device("7:0:0:0", 5, "sg6", "sr10");
    sys.Device("6:0:0:0", 5, "sg5", "");                       // no CD-ROM driver
}

// Covers which devices are found, their names and their order. The disk is left out, a drive
// without a block device goes by its sg name, and a missing sg node is shown as a dash.
TEST(LinuxDevices, OpticalDevicesFromSysfs) {
    FakeSysfs sys;
    Populate(sys);
    const auto devices = FindOpticalDevices(sys.Root());
    std::vector<std::string> seen;
    for (const auto& d : devices) seen.push_back(d.Name() + "=" + (d.sgName.empty() ? "-" : d.sgName));
    // Block devices come in the order of their numbers, with sr10 after sr3, where sorting as text
    // would put it right after sr1. The drive known only by its sg node comes last.
    EXPECT_EQ(seen, (std::vector<std::string>{"sr0=sg1", "sr1=sg2", "sr2=-", "sr3=sg4", "sr10=sg6", "sg5=sg5"}));
    EXPECT_EQ(devices[0].vendor, "TALVOREN");
    EXPECT_EQ(devices[1].model, "DVD-RW DW-880");
}

// A missing tree gives an empty list and no exception.
TEST(LinuxDevices, NoSysfsNoDevices) {
    EXPECT_TRUE(FindOpticalDevices("/nonexistent-sysfs").empty());
}

// Checks the wording and the yes or no of the verdict from facts written by hand, with no device
// opened. The two helpers build the probe: one for an open that failed or an identity that was
// read, the other for an identity read that failed after a good open.
TEST(Doctor, Verdicts) {
    const auto probe = [](bool opened, OpenFailure failure, bool answered, CommandStatus status, std::string identity) {
        Probe p;
        p.opened = opened;
        p.openFailure = failure;
        p.identityAnswered = answered;
        p.identityStatus = status;
        p.identity = std::move(identity);
        return p;
    };
    // The status is derived from the sense data and the answer is kept beside it, because the
    // verdict quotes both: {5, 0x20, 0x00} ends up as "5/20/00" in the text. identityAnswered
    // keeps its default.
    const auto refused = [](CommandAnswer answer) {
        Probe p;
        p.opened = true;
        p.identityStatus = ClassifySense(answer.sense.key, answer.sense.asc, answer.sense.ascq);
        p.identityAnswer = answer;
        return p;
    };
    // The facts are, in order, the device, the probe, the text shown after "supported:" and the
    // access hint. A row without an sg node has an empty path and an empty probe.
    struct Case {
        const char* name;
        DoctorFacts facts;
        const char* verdict;
        bool supported;
    } cases[] = {
        {"no sg node", {{"sr2", "", 0}, {}, "", ""}, "not usable: it has no sg node (the sg module is not loaded: sudo modprobe sg)", false},
        {"permission denied",
         {{"sr3", "/dev/sg4", 0}, probe(false, OpenFailure::AccessDenied, false, {}, ""), "", "add your user to the group 'cdrom'"},
         "permission denied on /dev/sg4; add your user to the group 'cdrom'", false},
        {"gone", {{"sr3", "/dev/sg4", 0}, probe(false, OpenFailure::NotFound, false, {}, ""), "", ""}, "no device at /dev/sg4", false},
        {"not a SCSI device", {{"null", "/dev/null", 0}, probe(false, OpenFailure::NotScsi, false, {}, ""), "", ""},
         "/dev/null is not a SCSI generic device (a drive is reached through its /dev/sgN node; discctl doctor lists them)",
         false},
        {"identity read unknown to the device",
         {{"sr1", "/dev/sg2", 0}, refused(CommandAnswer{true, 2, {5, 0x20, 0x00}}), "", ""},
         "not supported: it does not take the bridge identity read (the drive refused: illegal request, invalid "
         "command operation code (5/20/00)), so it is not a VRX-K210 behind a known USB bridge",
         false},
        // "No disc" says nothing about what the device is.
        {"identity read refused for want of a disc",
         {{"sr1", "/dev/sg2", 0}, refused(CommandAnswer{true, 2, {2, 0x3A, 0x00}}), "", ""},
         "not recognised: the bridge identity read failed (the drive refused: not ready, medium not present "
         "(2/3A/00)), which does not tell whether it is a VRX-K210; try again in a few seconds with a disc in the "
         "drive, or unplug the drive, plug it in again and run discctl doctor",
         false},
        {"identity read not carried out", {{"sr1", "/dev/sg2", 0}, refused(CommandAnswer{false, 0, {}}), "", ""},
         "not recognised: the bridge identity read failed (the request was not carried out (the drive did not "
         "answer, or the system refused it)), which does not tell whether it is a VRX-K210; try again in a few "
         "seconds, or unplug the drive, plug it in again and run discctl doctor",
         false},
        {"other bridge", {{"sr1", "/dev/sg2", 0}, probe(true, {}, true, {}, "XLB 2209 USB3"), "", ""},
         "not supported: its bridge identity \"XLB 2209 USB3\" is neither QRB 3306KM27 nor QRB 3306GENERAL", false},
        {"odd bytes shown safely", {{"E", "\\\\.\\E:", 'E'}, probe(true, {}, true, {}, "QRB\x1b[2J"), "", ""},
         "not supported: its bridge identity \"QRB?[2J\" is neither QRB 3306KM27 nor QRB 3306GENERAL", false},
        {"supported", {{"sr0", "/dev/sg1", 0}, probe(true, {}, true, {}, "QRB 3306GENERAL "), "sr0 : TALVOREN", ""},
         "supported: sr0 : TALVOREN", true},
    };
    // Both functions get the same facts, so the sentence and the flag cannot drift apart. Two rows
    // test the identity text itself: an escape byte is shown as a question mark, and "QRB
    // 3306GENERAL " is accepted with its trailing blank.
    for (const Case& c : cases) {
        EXPECT_EQ(DoctorVerdict(c.facts), c.verdict) << c.name;
        EXPECT_EQ(DoctorSupported(c.facts), c.supported) << c.name;
    }
}

// Joining the node's group helps only when that group may read and write the node, and root's
// group is no group to join: otherwise the way is a udev rule.
TEST(Doctor, AccessHintFollowsTheNodesModeAndGroup) {
    // Modes are octal and include the file type: 020000 marks a character device, and the last
    // three digits are the permissions. In 020640 the group's digit is 4, read only, so joining is
    // no help; in 020660 and 020670 it includes both read and write.
    struct Case {
        unsigned mode, gid;
        const char* group;
        bool joinGroup;
    } cases[] = {
        {020660, 24, "cdrom", true},
        {020600, 0, "root", false},   // crw------- root root
        {020660, 0, "root", false},   // crw-rw---- root root
        {020640, 24, "cdrom", false}, // the group may only read
        {020606, 24, "cdrom", false},
        {020670, 6, "disk", true},
    };
    for (const Case& c : cases) {
        const std::string hint = AccessHintFor("/dev/sg0", c.mode, c.gid, c.group);
        // The full sentence is compared, not a part of it, so the group's name and the node's path
        // have to be right as well.
        const std::string join = std::string("add your user to the group '") + c.group + "' that owns /dev/sg0 (sudo "
                                 "usermod -aG " + c.group + " $USER, then log in again)";
        EXPECT_EQ(hint == join, c.joinGroup) << hint;
        // Exactly one of the two ways is offered: a hint that names a udev rule must not be the
        // joining one, and the other way round.
        EXPECT_EQ(hint.find("udev rule") != std::string::npos, !c.joinGroup) << hint;
        if (!c.joinGroup) {
            EXPECT_NE(hint.find("/etc/udev/rules.d/"), std::string::npos) << hint;
            EXPECT_EQ(hint.find("-aG root"), std::string::npos) << hint;
        }
    }
    // The mode is shown without the file type, so 020600 becomes 600.
    EXPECT_NE(AccessHintFor("/dev/sg0", 020600, 0, "root").find("(mode 600, group 'root')"), std::string::npos);
    // The package's rule, where it covers the drive, is the way whatever the node's group: it
    // gives the node to the user at the computer, and no group needs joining.
    for (const Case& c : cases) {
        // The last argument says that the package's rule covers the drive. The same rows run
        // again, and now even those with joinGroup set must not mention usermod.
        const std::string hint = AccessHintFor("/dev/sg0", c.mode, c.gid, c.group, true);
        EXPECT_NE(hint.find(kUdevRuleFile), std::string::npos) << hint;
        EXPECT_EQ(hint.find("usermod"), std::string::npos) << hint;
        EXPECT_EQ(hint.find("/etc/udev/rules.d/"), std::string::npos) << hint;
    }
}

// discctl on Linux-style devices: the simulated drives attached at the sg nodes' paths.
class DiscctlOnLinux : public SimTest {
protected:
    // The base class is set up first, then drives are attached to match Populate: supported ones
    // at sg1 and sg6, another device at sg2, and one at sg4 that may not be opened. Nothing is
    // attached at sg5, which is why doctor finds no device there although sysfs lists it.
    void SetUp() override {
        SimTest::SetUp();
        Populate(sys);
        computer.AttachAt("/dev/sg1", std::make_unique<sim::VrxDrive>(sim::VrxConfig{}));
        computer.AttachAt("/dev/sg2", std::make_unique<sim::OtherDevice>(sim::InquiryText{0x05, "OPTIWARE", "DVD-RW", "1", ""}, "XLB 2209 USB3"));
        computer.AttachAt("/dev/sg4", std::make_unique<sim::VrxDrive>(sim::VrxConfig{}), false);
        computer.AttachAt("/dev/sg6", std::make_unique<sim::VrxDrive>(sim::VrxConfig{}));
    }
    // Runs discctl once with the given arguments and leaves its output in out and err. Both are
    // emptied first, so a test may call this several times and compare the full text of the last
    // run.
    int Run(std::vector<std::string> args) {
        out.str("");
        err.str("");
        const cli::ParseResult p = cli::ParseArguments(args);
        EXPECT_EQ(p.error, "");
        // The pause function does nothing, so --watch does not wait between rounds. The last
        // function supplies the drives to look at, read from the fake tree again at each call.
        cli::Console console{out, err, in, false, nullptr, [](std::chrono::milliseconds) {}, [this] {
                                 std::vector<Candidate> c;
                                 // A drive without an sg node stays in the list with an empty
                                 // path, so that doctor can report it: sr2 becomes {"sr2", "", 0}.
                                 for (const auto& d : FindOpticalDevices(sysfs.empty() ? sys.Root() : sysfs))
                                     c.push_back({d.Name(), d.sgName.empty() ? "" : "/dev/" + d.sgName, 0});
                                 return c;
                             }};
        const int code = cli::Run(p.options, console);
        OpenDrive(0);
        return code;
    }
    FakeSysfs sys;
    fs::path sysfs;  // instead of sys, when set
    std::ostringstream out, err;
    std::istringstream in;
};

// The exit code is 0 although four of the six drives cannot be used.
TEST_F(DiscctlOnLinux, DoctorSaysWhyForEachDrive) {
    EXPECT_EQ(Run({"doctor"}), 0);
    const std::vector<std::string> starts = {"sr0  supported: sr0 : TALVOREN", "sr1  not supported: its bridge identity",
                                             "sr2  not usable: it has no sg node", "sr3  permission denied on /dev/sg4",
                                             "sr10  supported: sr10 : TALVOREN", "sg5  no device at /dev/sg5"};
    std::istringstream lines(out.str());
    // Declared outside the loop to check the count afterwards. A line too many is compared with
    // "?" and fails; a line too few is caught by the final count.
    std::size_t n = 0;
    for (std::string line; std::getline(lines, line); ++n)
        EXPECT_EQ(line.rfind(n < starts.size() ? starts[n] : "?", 0), 0u) << line;
    EXPECT_EQ(n, starts.size()) << out.str();
}

// The form a shell reads: five tab-separated fields per drive, never a tab or line break inside
// one, the access hint only where the node may not be opened.
TEST_F(DiscctlOnLinux, DoctorTsvIsOneLineOfFiveFieldsPerDrive) {
    EXPECT_EQ(Run({"doctor", "--tsv"}), 0);
    struct Line {
        const char* path;
        const char* supported;
        const char* name;
        const char* verdictStart;
    } expected[] = {
        {"/dev/sg1", "yes", "sr0", "supported: sr0 : TALVOREN"},
        {"/dev/sg2", "no", "sr1", "not supported: its bridge identity"},
        {"", "no", "sr2", "not usable: it has no sg node"},
        {"/dev/sg4", "no", "sr3", "permission denied on /dev/sg4"},
        {"/dev/sg6", "yes", "sr10", "supported: sr10 : TALVOREN"},
        {"/dev/sg5", "no", "sg5", "no device at /dev/sg5"},
    };
    std::istringstream lines(out.str());
    std::size_t n = 0;
    for (std::string line; std::getline(lines, line); ++n) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
        // getline gives no last field when the line ends in a tab. A drive without an access hint
        // would show four fields, so the empty fifth is added by hand.
        if (line.back() == '\t') fields.push_back("");
        ASSERT_EQ(fields.size(), 5u) << line;
        // Stops the test before expected is read past its end, should there be more lines than
        // drives.
        ASSERT_LT(n, std::size(expected)) << line;
        EXPECT_EQ(fields[0], expected[n].path) << line;
        EXPECT_EQ(fields[1], expected[n].supported) << line;
        EXPECT_EQ(fields[2], expected[n].name) << line;
        EXPECT_EQ(fields[3].rfind(expected[n].verdictStart, 0), 0u) << line;
    }
    EXPECT_EQ(n, std::size(expected)) << out.str();
    // A device named on the command line serves as both path and name. The tab before the line
    // break is the empty access hint.
    EXPECT_EQ(Run({"--tsv", "--device", "/dev/sg9", "doctor"}), cli::kExitNoDrive);
    EXPECT_EQ(out.str(), "/dev/sg9\tno\t/dev/sg9\tno device at /dev/sg9\t\n");
}

// Without --device, list shows just the two supported drives and get takes the first of them, sr0.
// With --device, the sg path alone is enough to reach sr10's drive.
TEST_F(DiscctlOnLinux, ListGetAndDevice) {
    EXPECT_EQ(Run({"list"}), 0);
    EXPECT_EQ(out.str(), "sr0 : TALVORENBD-RE VRX-K210  1.06K210-0001\nsr10 : TALVORENBD-RE VRX-K210  1.06K210-0001\n");
    EXPECT_EQ(Run({"--json", "get"}), 0);
    EXPECT_EQ(out.str().substr(0, 15), "{\"drive\":\"sr0\",");
    EXPECT_EQ(Run({"--device", "/dev/sg6", "eject"}), 0);
}

// A device asked for that cannot be used is reported with what was found, by get and doctor alike.
TEST_F(DiscctlOnLinux, DeviceAskedForSaysWhatHappened) {
    struct Case {
        const char* device;
        const char* says;
    } cases[] = {
        {"/dev/sg2", "/dev/sg2: not supported: its bridge identity \"XLB 2209 USB3\" is neither QRB 3306KM27 nor "
                     "QRB 3306GENERAL"},
        {"/dev/sg9", "/dev/sg9: no such device"},
        {"/dev/sg4", "/dev/sg4: permission denied"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run({"--device", c.device, "get"}), cli::kExitNoDrive) << c.device;
        // Only the start of the message is fixed, so advice may follow it, such as how to get
        // access to /dev/sg4.
        EXPECT_EQ(err.str().rfind(std::string("discctl: ") + c.says, 0), 0u) << err.str();
    }
    EXPECT_EQ(Run({"--device=/dev/sg2", "doctor"}), cli::kExitNoDrive);
    EXPECT_EQ(out.str(), "/dev/sg2  not supported: its bridge identity \"XLB 2209 USB3\" is neither QRB 3306KM27 nor "
                         "QRB 3306GENERAL\n") << "that device alone";
    EXPECT_EQ(Run({"--device", "/dev/sg6", "doctor"}), 0);
    // Asked for by path, the drive is named by that path and not as sr10, the name it has in the
    // full list.
    EXPECT_EQ(out.str(), "/dev/sg6  supported: /dev/sg6 : TALVORENBD-RE VRX-K210  1.06K210-0001\n");
    EXPECT_EQ(Run({"--device", "/dev/sg9", "--json", "doctor"}), cli::kExitNoDrive);
    EXPECT_EQ(out.str(), "[{\"drive\":\"/dev/sg9\",\"path\":\"/dev/sg9\",\"supported\":false,"
                         "\"verdict\":\"no device at /dev/sg9\"}]\n");
}

// The same on the system's own backend: a node that is no SCSI device, and a path with nothing.
TEST_F(DiscctlOnLinux, DeviceAskedForOnTheSystem) {
    UseInTest(PlatformStorage());
    EXPECT_EQ(Run({"--device", "/dev/null", "get"}), cli::kExitNoDrive);
    EXPECT_EQ(err.str(), "discctl: /dev/null: not a SCSI generic device (a drive is reached through its /dev/sgN "
                         "node; discctl doctor lists them)\n");
    EXPECT_EQ(Run({"--device", "/dev/nonexistent-sg", "get"}), cli::kExitNoDrive);
    EXPECT_EQ(err.str(), "discctl: /dev/nonexistent-sg: no such device\n");
}

TEST_F(DiscctlOnLinux, NoOpticalDriveAtAllSuggestsWhereToLook) {
    sysfs = FakeSysfs().Root();  // gone again at once: a system without any SCSI device
    // The removed folder's path is still not empty, so Run passes it on in place of the populated
    // tree.
    EXPECT_EQ(Run({"doctor"}), cli::kExitNoDrive);
    EXPECT_EQ(out.str().rfind("No optical drive found at all. Check that the drive is switched on and its USB cable "
                              "plugged in.", 0), 0u) << out.str();
    EXPECT_NE(out.str().find("lsscsi -g"), std::string::npos);
    EXPECT_NE(out.str().find("dmesg"), std::string::npos);
    EXPECT_EQ(Run({"--json", "doctor"}), cli::kExitNoDrive);
    // With --json, no drive is an empty array and not the advice in words, so the output stays
    // valid JSON; the exit code is the same.
    EXPECT_EQ(out.str(), "[]\n");
}

// --count ends the watch after three rounds, each printing one object on a line of its own.
TEST_F(DiscctlOnLinux, StatusWatchPrintsJsonLines) {
    computer.ExpectTimeout(std::chrono::seconds(20));
    EXPECT_EQ(Run({"--json", "--timeout", "20", "status", "--watch", "--count", "3"}), 0);
    std::istringstream lines(out.str());
    int n = 0;
    for (std::string line; std::getline(lines, line); ++n) EXPECT_EQ(line.substr(0, 40), "{\"drive\":\"sr0\",\"realtimeSupported\":true,");
    EXPECT_EQ(n, 3);
    // Must hold before back() is called, which is undefined on an empty list.
    ASSERT_FALSE(computer.Commands().empty());
    EXPECT_EQ(computer.Commands().back().timeoutSeconds, 20u);
}

TEST_F(DiscctlOnLinux, TimeoutAppliesToListAndDoctor) {
    computer.ExpectTimeout(std::chrono::seconds(5));
    for (const char* command : {"list", "doctor"}) {
        // Without this, the commands sent by list would still be there and could hide that doctor
        // sent none.
        computer.ClearTrace();
        Run({"--timeout", "5", command});
        // An empty list would let the loop below pass without having checked a single timeout.
        ASSERT_FALSE(computer.Commands().empty()) << command;
        for (const sim::TraceEntry& e : computer.Commands())
            EXPECT_EQ(e.timeoutSeconds, 5u) << command << ": " << sim::FormatTraceEntry(e);
    }
}

}  // namespace
}  // namespace vrx::testing
