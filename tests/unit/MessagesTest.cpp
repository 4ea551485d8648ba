// What the player is told, branch by branch, by what each text must hold:
// the address, the file, the folders, the PC's networks, numbers joined to
// their units, and never a placeholder.
#include "Messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using launch::Problem;

// U+00A0 keeps a number and its unit on one line. The expectations below spell it out, so a text
// that joins them with an ordinary space fails.
const std::string kNbsp = "\u00A0";

// Holds for any text shown to the player. A percent sign anywhere counts as a leftover
// placeholder, so a message that really needs one would fail here. The doubled-space search sees
// ordinary spaces only, not a no-break space beside one.
void Plain(const std::string& text) {
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find('%'), std::string::npos) << text;
    EXPECT_EQ(text.find("  "), std::string::npos) << "a doubled space: " << text;
}

TEST(Messages, EveryRefusalSaysWhatAndWhichFile) {
    // Listed by hand: a new Problem is not covered until it is added here, and to aboutAFile below
    // if its text names the file.
    const Problem all[] = {Problem::NoAddress,      Problem::AddressNotDottedDecimal, Problem::PathIsDevice,
                           Problem::PathUnreadable, Problem::PathTooLong,             Problem::ImageMissing,
                           Problem::ImageEmpty,     Problem::ImageIsArchive,          Problem::NoPs2client,
                           Problem::NoEmulator,     Problem::EmulatorNotElf};
    for (Problem problem : all) {
        SCOPED_TRACE(int(problem));
        launch::Plan plan;
        plan.problem = problem;
        // The file and the folders are filled in for every problem, even where they play no part,
        // so that a text naming the file without cause is caught too.
        plan.file = "C:\\Игры\\образ.bin";
        plan.searched = {"C:\\Start", "D:\\Own"};
        const std::string text = ui::Refusal(plan);
        Plain(text);
        const bool aboutAFile = problem == Problem::ImageMissing || problem == Problem::ImageEmpty ||
                                problem == Problem::ImageIsArchive || problem == Problem::EmulatorNotElf;
        // Compared as two booleans, so it fails both ways: a file left out where it matters, and a
        // file named where it does not.
        EXPECT_EQ(text.find(plan.file) != std::string::npos, aboutAFile) << text;
        if (problem == Problem::NoEmulator)
            for (const std::string& folder : plan.searched) EXPECT_NE(text.find("\n" + folder), std::string::npos);
        // The limit is told as a number, 223 bytes, not only as "too long".
        if (problem == Problem::PathTooLong) EXPECT_NE(text.find("223" + kNbsp + "байт"), std::string::npos) << text;
        if (problem == Problem::ImageEmpty) EXPECT_NE(text.find("0" + kNbsp + "байт"), std::string::npos) << text;
    }
    // An empty string is how Refusal says there is no problem, so Plain, which demands some text,
    // is not used here.
    EXPECT_EQ(ui::Refusal(launch::Plan{}), "") << "nothing to refuse";
}

TEST(Messages, ChecksTooSlowAndAStartThatFailed) {
    const std::string slow = ui::TooSlow("\\\\nas\\games\\x.bin", 10);
    Plain(slow);
    // The newline on each side makes the path stand alone on its line, with its leading
    // backslashes intact.
    EXPECT_NE(slow.find(":\n\\\\nas\\games\\x.bin\n"), std::string::npos) << slow;
    EXPECT_NE(slow.find("10" + kNbsp + "секунд:"), std::string::npos) << slow;
    // One second takes the singular "секунду", the object form, not the "секунда" used when merely
    // counting.
    EXPECT_NE(ui::TooSlow("x", 1).find("1" + kNbsp + "секунду"), std::string::npos);
    const std::string failed = ui::NotStarted("Файл не является приложением Win32.");
    Plain(failed);
    // Compared whole: the system's reason follows on its own line, with nothing added after it.
    EXPECT_EQ(failed, "Не удалось запустить ps2client.exe:\nФайл не является приложением Win32.");
}

TEST(Messages, NotReachedByCauseAndThePcsNetworks) {
    const net::Ipv4 console{192, 168, 0, 10};
    const watch::Network home{{192, 168, 1, 5}, {255, 255, 255, 0}}, wide{{10, 1, 2, 3}, {255, 0, 0, 0}},
        loopback{{127, 0, 0, 1}, {255, 0, 0, 0}}, own{{192, 168, 0, 2}, {255, 255, 255, 0}};
    const std::string offNetwork = "не входит ни в одну сеть этого компьютера";
    const struct {
        watch::Verdict verdict;
        std::string cause;  // what the text must say of it
    } verdicts[] = {
        {watch::Verdict::Refused, "соединение отклонено"},
        {watch::Verdict::NobodyAnswered, "не ответила за 15" + kNbsp + "секунд,"},
        {watch::Verdict::NobodyThere, "никто не отвечает"},
    };
    for (const auto& v : verdicts) {
        SCOPED_TRACE(v.cause);
        const watch::NotReached ended{console, v.verdict};
        // The PC's networks unknown, or holding the address: nothing said of them.
        for (const auto& networks : {std::optional<std::vector<watch::Network>>{},
                                     std::optional<std::vector<watch::Network>>{{loopback, own}}}) {
            const std::string text = ui::NotReached(ended, networks);
            Plain(text);
            EXPECT_NE(text.find("192.168.0.10"), std::string::npos);
            EXPECT_NE(text.find(v.cause), std::string::npos) << text;
            EXPECT_NE(text.find("ps2client закрыт"), std::string::npos) << text;
            EXPECT_EQ(text.find(offNetwork), std::string::npos) << text;
        }
        // Off the PC's networks: named as the addresses they hold.
        const std::string off = ui::NotReached(ended, std::vector<watch::Network>{loopback, home, wide});
        Plain(off);
        EXPECT_NE(off.find("Адрес 192.168.0.10 " + offNetwork + ". В его сетях адреса от 192.168.1.0 до "
                           "192.168.1.255; от 10.0.0.0 до 10.255.255.255."),
                  std::string::npos)
            << off;
        // A mask that does not end on a whole byte: 9 & 252 is 8, and the two free bits reach 11.
        // With a single network the wording turns singular, "В его сети".
        const std::string one = ui::NotReached(ended, std::vector<watch::Network>{
                                                          {{10, 0, 0, 9}, {255, 255, 255, 252}}});
        EXPECT_NE(one.find(". В его сети адреса от 10.0.0.8 до 10.0.0.11."), std::string::npos) << one;
        // Only loopback: no network at all.
        const std::string none = ui::NotReached(ended, std::vector<watch::Network>{loopback});
        EXPECT_NE(none.find("\n\nЭтот компьютер не подключён ни к одной сети."), std::string::npos) << none;
        EXPECT_EQ(none.find(offNetwork), std::string::npos) << none;
    }
}

}  // namespace
