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

void Plain(const std::string& text) {
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find('%'), std::string::npos) << text;
    EXPECT_EQ(text.find("  "), std::string::npos) << "a doubled space: " << text;
    EXPECT_EQ(text.find(":\n\n"), std::string::npos) << "an empty line where something is named: " << text;
    EXPECT_EQ(text.find("\n\n\n"), std::string::npos) << "two empty lines: " << text;
    EXPECT_NE(text.back(), '\n') << text;
}

TEST(Messages, EveryRefusalSaysWhatAndWhichFile) {
    const Problem all[] = {Problem::NoAddress,      Problem::AddressNotDottedDecimal, Problem::PathIsDevice,
                           Problem::PathUnreadable, Problem::PathTooLong,             Problem::ImageMissing,
                           Problem::ImageEmpty,     Problem::ImageIsArchive,          Problem::NoPs2client,
                           Problem::NoEmulator,     Problem::EmulatorNotElf};
    for (Problem problem : all) {
        SCOPED_TRACE(int(problem));
        launch::Plan plan;
        plan.problem = problem;
        plan.address = "192.168.0.1O";
        plan.file = "C:\\Игры\\образ.bin";
        plan.unreadable = {"И", "г"};
        plan.folder = "C:\\Program Files\\run-korvane";
        plan.searched = {"C:\\Start", "D:\\Own"};
        const std::string text = ui::Refusal(plan);
        Plain(text);
        const bool aboutAFile = problem == Problem::ImageMissing || problem == Problem::ImageEmpty ||
                                problem == Problem::ImageIsArchive || problem == Problem::EmulatorNotElf ||
                                problem == Problem::PathIsDevice || problem == Problem::PathUnreadable ||
                                problem == Problem::PathTooLong;
        // On a line of its own, as Explorer shows a path.
        EXPECT_EQ(text.find(":\n" + plan.file + "\n\n") != std::string::npos, aboutAFile) << text;
        EXPECT_EQ(text.find("«192.168.0.1O»") != std::string::npos, problem == Problem::AddressNotDottedDecimal)
            << text;
        EXPECT_EQ(text.find("«И», «г»") != std::string::npos, problem == Problem::PathUnreadable) << text;
        EXPECT_EQ(text.find(":\n" + plan.folder + "\n\n") != std::string::npos, problem == Problem::NoPs2client)
            << text;
        if (problem == Problem::NoEmulator)
            EXPECT_NE(text.find(":\n" + plan.searched[0] + "\n" + plan.searched[1] + "\n\n"), std::string::npos);
        if (problem == Problem::PathTooLong) EXPECT_NE(text.find("223" + kNbsp + "байт"), std::string::npos) << text;
        if (problem == Problem::ImageEmpty) EXPECT_NE(text.find("0" + kNbsp + "байт"), std::string::npos) << text;
    }
    EXPECT_EQ(ui::Refusal(launch::Plan{}), "") << "nothing to refuse";
}

// The address as typed, in quotes on one line, cut where a paste brought a
// page of it.
TEST(Messages, AWrongAddressIsQuotedAsTyped) {
    const std::string forty(40, '7');
    const struct {
        std::string typed, quoted;
    } cases[] = {
        {"192.168.0.1O", "«192.168.0.1O»"},
        {"приставка", "«приставка»"},
        {"192.168.0.10\"", "«192.168.0.10\"»"},
        {"192.168.0.10\t-h", "«192.168.0.10 -h»"},
        {"ps2\nlocal", "«ps2 local»"},
        {forty, "«" + forty + "»"},
        {forty + "8", "«" + forty + "…»"},
        {std::string(39, '7') + "яя", "«" + std::string(39, '7') + "я…»"},  // cut between characters
        {"192.168.0.10" + std::string(40000, 'x'), "«192.168.0.10" + std::string(28, 'x') + "…»"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.substr(0, 60));
        launch::Plan plan;
        plan.problem = Problem::AddressNotDottedDecimal;
        plan.address = c.typed;
        const std::string text = ui::Refusal(plan);
        Plain(text);
        EXPECT_EQ(text, "Неверный IP-адрес приставки: " + c.quoted +
                            ".\n\nIP-адрес — это четыре числа от 0 до 255, разделённые точками, например "
                            "192.168.0.10.");
    }
}

// The likely cause only where the check shows it: a path with a double
// quote left in it names no file in Windows; others may be a typo, a
// folder or a share out of reach.
TEST(Messages, NoFileSaysWhyWhereThePathShowsIt) {
    const struct {
        std::string file;
        bool quote;
    } cases[] = {
        {"C:\\Games\\game.bin", false},
        {"C:\\Games\\", false},
        {"C:\\Games\\\"C:\\Games\\game.bin", true},
        {"C:\\a\"b.bin", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        launch::Plan plan;
        plan.problem = Problem::ImageMissing;
        plan.file = c.file;
        const std::string text = ui::Refusal(plan);
        Plain(text);
        EXPECT_EQ(text.rfind("Файл образа диска не найден:\n" + c.file + "\n\n", 0), 0u) << text;
        EXPECT_EQ(text.find("двойная кавычка") != std::string::npos, c.quote) << text;
        EXPECT_EQ(text.find("опечатка") != std::string::npos, !c.quote) << text;
        EXPECT_NE(text.find("«Открыть»"), std::string::npos) << text;
    }
}

// The characters ps2client cannot read are named, up to ten; with none
// known the advice stands alone.
TEST(Messages, UnreadableNamesTheCharacters) {
    const std::vector<std::string> eleven = {"а", "б", "в", "г", "д", "е", "ж", "з", "и", "к", "л"};
    const struct {
        std::vector<std::string> characters;
        std::string named;  // empty: no list
    } cases[] = {
        {{}, ""},
        {{"Ё"}, "Такие символы в этом пути: «Ё». "},
        {{"Ё", "游"}, "Такие символы в этом пути: «Ё», «游». "},
        {{eleven.begin(), eleven.end() - 1},
         "Такие символы в этом пути: «а», «б», «в», «г», «д», «е», «ж», «з», «и», «к». "},
        {eleven, "Такие символы в этом пути: «а», «б», «в», «г», «д», «е», «ж», «з», «и», «к» и другие. "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.characters.size());
        launch::Plan plan;
        plan.problem = Problem::PathUnreadable;
        plan.file = "C:\\g\\x.bin";
        plan.unreadable = c.characters;
        const std::string text = ui::Refusal(plan);
        Plain(text);
        if (c.named.empty())
            EXPECT_EQ(text.find("Такие символы"), std::string::npos) << text;
        else
            EXPECT_NE(text.find("\n\n" + c.named + "Переименуйте"), std::string::npos) << text;
        EXPECT_EQ(text.find("«л»"), std::string::npos) << "past the tenth: " << text;
    }
}

// Checks too slow name what did not answer, on a line of its own; with
// nothing known, no path and no empty line for one.
TEST(Messages, ChecksTooSlowNameWhatDidNotAnswer) {
    using About = launch::Question::About;
    const struct {
        launch::Question unanswered;
        std::string opens;  // the text's start, the path after it
    } cases[] = {
        {{About::Image, "\\\\nas\\games\\x.bin"}, "Файл образа диска не удалось проверить за 10" + kNbsp +
                                                       "секунд:\n\\\\nas\\games\\x.bin\n\n"},
        {{About::Ps2client, "\\\\nas\\tools"},
         "Папку, в которой программа ищет ps2client.exe, не удалось проверить за 10" + kNbsp +
             "секунд:\n\\\\nas\\tools\n\n"},
        {{About::Emulator, "E:\\"},
         "Папку, в которой программа ищет korvane.elf, не удалось проверить за 10" + kNbsp + "секунд:\nE:\\\n\n"},
        {{About::Nothing, ""}, "Файлы для запуска не удалось проверить за 10" + kNbsp + "секунд.\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opens);
        const std::string slow = ui::TooSlow(c.unanswered, 10);
        Plain(slow);
        EXPECT_EQ(slow.rfind(c.opens, 0), 0u) << slow;
        EXPECT_NE(slow.find("«Запустить» ещё раз"), std::string::npos) << slow;
    }
    EXPECT_NE(ui::TooSlow(launch::Question{About::Image, "x"}, 1).find("1" + kNbsp + "секунду"), std::string::npos);
    // Where only the image path is known.
}

TEST(Messages, AStartThatFailed) {
    const std::string failed = ui::NotStarted("Файл не является приложением Win32.");
    Plain(failed);
    EXPECT_EQ(failed, "Не удалось запустить ps2client.exe:\nФайл не является приложением Win32.");
}

TEST(Messages, NotReachedByCauseAndThePcsNetworks) {
    const net::Ipv4 console{192, 168, 0, 10};
    const watch::Network home{{192, 168, 1, 5}, {255, 255, 255, 0}}, wide{{10, 1, 2, 3}, {255, 0, 0, 0}},
        loopback{{127, 0, 0, 1}, {255, 0, 0, 0}}, own{{192, 168, 0, 2}, {255, 255, 255, 0}};
    const std::string offNetwork = "не входит ни в одну сеть этого компьютера";
    const struct {
        watch::Verdict verdict;
        std::string opens;  // what the text must open with: the cause, the address, what was done
    } verdicts[] = {
        {watch::Verdict::Refused, "Устройство по адресу 192.168.0.10 отклонило соединение."},
        {watch::Verdict::NobodyAnswered, "Приставка по адресу 192.168.0.10 не ответила за 15" + kNbsp + "секунд."},
        {watch::Verdict::NobodyThere, "По адресу 192.168.0.10 в сети этого компьютера никто не отвечает."},
    };
    for (const auto& v : verdicts) {
        SCOPED_TRACE(v.opens);
        const watch::NotReached ended{console, v.verdict};
        // The PC's networks unknown, or holding the address: nothing said of them.
        for (const auto& networks : {std::optional<std::vector<watch::Network>>{},
                                     std::optional<std::vector<watch::Network>>{{loopback, own}}}) {
            const std::string text = ui::NotReached(ended, networks);
            Plain(text);
            EXPECT_EQ(text.rfind(v.opens + " Программа закрыла ps2client.\n\n", 0), 0u) << text;
            EXPECT_NE(text.find("сетевой загрузчик ps2link"), std::string::npos) << "names what to start: " << text;
            EXPECT_EQ(text.find(offNetwork), std::string::npos) << text;
        }
        // Off the PC's networks: named as the addresses they hold.
        const std::string off = ui::NotReached(ended, std::vector<watch::Network>{loopback, home, wide});
        Plain(off);
        EXPECT_NE(off.find("\n\nАдрес 192.168.0.10 " + offNetwork + ". Сети этого компьютера: адреса от "
                           "192.168.1.0 до 192.168.1.255; от 10.0.0.0 до 10.255.255.255."),
                  std::string::npos)
            << off;
        const std::string one = ui::NotReached(ended, std::vector<watch::Network>{
                                                          {{10, 0, 0, 9}, {255, 255, 255, 252}}});
        EXPECT_NE(one.find(". Сеть этого компьютера: адреса от 10.0.0.8 до 10.0.0.11."), std::string::npos) << one;
        // Only loopback: no network at all.
        const std::string none = ui::NotReached(ended, std::vector<watch::Network>{loopback});
        EXPECT_NE(none.find("\n\nЭтот компьютер не подключён ни к одной сети."), std::string::npos) << none;
        EXPECT_EQ(none.find(offNetwork), std::string::npos) << none;
    }
}

}  // namespace
