#include "Messages.h"

#include "LaunchLine.h"
#include "Text.h"

namespace ui {

using text::Count;
using text::Join;

namespace {

// A network as a player reads it: the addresses it holds, first to last.
std::string Range(const watch::Network& network) {
    net::Ipv4 first, last;
    for (size_t i = 0; i < 4; ++i) {
        first[i] = network.address[i] & network.mask[i];
        last[i] = first[i] | std::uint8_t(~network.mask[i]);
    }
    return Join({"от ", net::Dotted(first), " до ", net::Dotted(last)});
}

// What was typed, in quotes, on one line and short enough for a box: a
// paste may bring a line break or a page of text.
constexpr size_t kQuotedCharacters = 40;

std::string Quoted(std::string_view typed) {
    std::string out = "«";
    size_t characters = 0;
    for (size_t i = 0; i < typed.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(typed[i]);
        if ((c & 0xC0) != 0x80 && characters++ == kQuotedCharacters) {
            out += "…";
            break;
        }
        out += c < 0x20 ? ' ' : char(c);
    }
    return out + "»";
}

// Characters as a list: «Ё», «ж» and the rest.
constexpr size_t kNamedCharacters = 10;

std::string Characters(const std::vector<std::string>& characters) {
    std::string out;
    for (size_t i = 0; i < characters.size() && i < kNamedCharacters; ++i)
        out += Join({i ? ", «" : "«", characters[i], "»"});
    if (characters.size() > kNamedCharacters) out += " и другие";
    return out;
}

const char kFromArchive[] = "\n\nЕсли вы запустили run-korvane.exe прямо из архива, сначала распакуйте архив и "
                            "запускайте программу из распакованной папки.";

const char kTryAgain[] = " Проверьте, что диск или сетевая папка доступны, и нажмите «Запустить» ещё раз.";

}  // namespace

std::string Refusal(const launch::Plan& plan) {
    using launch::Problem;
    switch (plan.problem) {
    case Problem::None:
        return {};
    case Problem::NoPs2client: {
        return Join({"Не найден файл ps2client.exe: его нет ни рядом с run-korvane.exe, ни в системных "
                     "папках Windows, ни в папках из PATH.\n\nПоложите ps2client.exe рядом с "
                     "run-korvane.exe",
                     plan.folder.empty() ? "." : ", в папку:\n", plan.folder, kFromArchive});
    }
    case Problem::NoAddress:
        return "Введите IP-адрес приставки.";
    case Problem::AddressNotDottedDecimal:
        return Join({"Неверный IP-адрес приставки: ", Quoted(plan.address),
                     ".\n\nIP-адрес — это четыре числа от 0 до 255, разделённые точками, например 192.168.0.10."});
    case Problem::PathIsDevice:
        return Join({"Путь к образу диска указывает на устройство, а не на файл, и ps2client не сможет его "
                     "открыть:\n",
                     plan.file,
                     "\n\nУкажите путь к файлу образа на диске или в сетевой папке, например C:\\Games\\game.bin "
                     "или \\\\server\\share\\game.bin."});
    case Problem::PathUnreadable: {
        const bool named = !plan.unreadable.empty();
        return Join({"В пути к образу диска есть символы, которые ps2client не сможет прочитать, а "
                     "короткого имени у этого файла нет:\n",
                     plan.file, "\n\n", named ? "Такие символы в этом пути: " : "",
                     named ? Characters(plan.unreadable) : "", named ? ". " : "",
                     "Переименуйте файл или папку так, чтобы их в пути не было: например, замените их "
                     "латинскими буквами. Пробелы, цифры, дефисы, подчёркивания и скобки можно оставить."});
    }
    case Problem::PathTooLong:
        return Join({"Путь к образу диска слишком длинный для ps2client:\n", plan.file,
                     "\n\nps2client передаёт приставке не больше ",
                     Count(launch::kMaxImagePathBytes, "байта", "байт", "байт"),
                     " пути (обычно это столько же символов), а короткого имени, которое уложилось бы в этот "
                     "предел, у этого файла нет. Переместите образ в папку с более коротким путём."});
    case Problem::ImageMissing:
        return Join({"Файл образа диска не найден:\n", plan.file, "\n\n",
                     launch::MayNameFile(plan.file)
                         ? "Возможно, в пути опечатка, указана папка вместо файла или недоступна сетевая папка."
                         : "В пути есть двойная кавычка (\"), а в именах файлов и папок Windows её не бывает.",
                     " Проверьте путь или выберите файл кнопкой «Открыть»."});
    case Problem::ImageEmpty:
        return Join({"Файл образа диска пуст (", Count(0, "байт", "байта", "байт"), "):\n", plan.file,
                     "\n\nСкорее всего, он не докачался или не скопировался до конца. Скачайте или "
                     "скопируйте образ заново."});
    case Problem::ImageIsArchive:
        return Join({"Указан архив, а не образ диска:\n", plan.file,
                     "\n\nРаспакуйте архив и выберите образ, который в нём лежит (.bin, .img, .iso или .cue)."});
    case Problem::NoEmulator: {
        std::string text = "Не найден файл korvane.elf. Программа искала его в папках:";
        for (const std::string& folder : plan.searched) (text += '\n') += folder;
        return Join({text, "\n\nПоложите korvane.elf рядом с run-korvane.exe.", kFromArchive});
    }
    case Problem::EmulatorNotElf:
        return Join({"Файл korvane.elf не является программой для приставки:\n", plan.file,
                     "\n\nПод этим именем сохранён другой файл, например веб-страница. Скачайте эмулятор заново "
                     "и возьмите korvane.elf из его архива."});
    }
    return {};
}

std::string TooSlow(const launch::Question& unanswered, unsigned seconds) {
    using About = launch::Question::About;
    const std::string within = Join({" не удалось проверить за ", Count(seconds, "секунду", "секунды", "секунд")});
    switch (unanswered.about) {
    case About::Image:
        return Join({"Файл образа диска", within, ":\n", unanswered.path,
                     "\n\nНе отвечает диск или сетевая папка, где он лежит.", kTryAgain});
    case About::Ps2client:
    case About::Emulator:
        return Join({"Папку, в которой программа ищет ",
                     unanswered.about == About::Ps2client ? "ps2client.exe" : "korvane.elf", ",", within, ":\n",
                     unanswered.path, "\n\nНе отвечает диск или сетевая папка, где она находится.", kTryAgain});
    case About::Nothing:
        break;
    }
    return Join({"Файлы для запуска", within,
                 ".\n\nСкорее всего, не отвечает диск или сетевая папка, где лежит образ диска, ps2client.exe или "
                 "korvane.elf.",
                 kTryAgain});
}

std::string NotStarted(std::string_view reason) {
    return Join({"Не удалось запустить ps2client.exe:\n", reason});
}

std::string NotReached(const watch::NotReached& ended, const std::optional<std::vector<watch::Network>>& networks) {
    const std::string address = net::Dotted(ended.console);
    const char closed[] = " Программа закрыла ps2client.";
    std::string text;
    switch (ended.verdict) {
    case watch::Verdict::NobodyAnswered:
        text = Join({"Приставка по адресу ", address, " не ответила за ",
                     Count(watch::kDeadlineMs / 1000, "секунду", "секунды", "секунд"), ".", closed,
                     "\n\nПроверьте, что приставка включена и подключена к той же сети, что и компьютер, и что на "
                     "ней запущен сетевой загрузчик ps2link. Адрес должен быть тот, который показывает загрузчик."});
        break;
    case watch::Verdict::NobodyThere:
        text = Join({"По адресу ", address, " в сети этого компьютера никто не отвечает.", closed,
                     "\n\nСкорее всего, приставка выключена, не подключена к сети или получила другой адрес. "
                     "Включите приставку, запустите на ней сетевой загрузчик ps2link и проверьте адрес, который он "
                     "показывает."});
        break;
    default:
        text = Join({"Устройство по адресу ", address, " отклонило соединение.", closed,
                     "\n\nСкорее всего, на приставке не запущен сетевой загрузчик ps2link или этот адрес принадлежит "
                     "другому устройству. Запустите на приставке ps2link и проверьте адрес, который он показывает."});
        break;
    }
    std::vector<watch::Network> named;
    if (!networks || !watch::NotHeldBy(*networks, ended.console, named)) return text;
    if (named.empty()) return text + "\n\nЭтот компьютер не подключён ни к одной сети.";
    text = Join({text, "\n\nАдрес ", address, " не входит ни в одну сеть этого компьютера. ",
                 named.size() == 1 ? "Сеть этого компьютера: адреса " : "Сети этого компьютера: адреса "});
    for (size_t i = 0; i < named.size(); ++i) (text += i ? "; " : "") += Range(named[i]);
    return text += '.';
}

}  // namespace ui
