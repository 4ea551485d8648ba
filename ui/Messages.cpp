#include "Messages.h"

#include "LaunchLine.h"
#include "Text.h"

namespace ui {

using text::Count;

namespace {

// A network as a player reads it: the addresses it holds, first to last.
std::string Range(const watch::Network& network) {
    net::Ipv4 first, last;
    for (size_t i = 0; i < 4; ++i) {
        first[i] = network.address[i] & network.mask[i];
        last[i] = first[i] | std::uint8_t(~network.mask[i]);
    }
    return "от " + net::Dotted(first) + " до " + net::Dotted(last);
}

}  // namespace

std::string Refusal(const launch::Plan& plan) {
    using launch::Problem;
    switch (plan.problem) {
    case Problem::None:
        return {};
    case Problem::NoPs2client:
        return "Не найден ps2client.exe: его нет ни рядом с run-korvane.exe, ни в системных папках, ни в "
               "папках из PATH.\n\nПоложите ps2client.exe рядом с run-korvane.exe.";
    case Problem::NoAddress:
        return "Введите IP-адрес приставки.";
    case Problem::AddressNotDottedDecimal:
        return "IP-адрес приставки — это четыре числа от 0 до 255, разделённые точками, например "
               "192.168.0.10.";
    case Problem::PathIsDevice:
        return "Путь к образу диска указывает на устройство, а не на файл: ps2client не сможет его "
               "открыть.\n\nУкажите путь к файлу образа на диске или в сетевой папке, например "
               "C:\\Games\\game.bin или \\\\server\\share\\game.bin.";
    case Problem::PathUnreadable:
        return "В пути к образу диска есть символы, которые ps2client не сможет прочитать, а короткого "
               "имени у этого файла нет.\n\nПереименуйте файл или папку так, чтобы в пути были только "
               "латинские буквы и цифры.";
    case Problem::PathTooLong:
        return "Путь к образу диска слишком длинный: ps2client передаёт приставке не больше " +
               Count(launch::kMaxImagePathBytes, "байта", "байт", "байт") +
               " пути (обычно это столько же символов), а короткого имени, которое уложилось бы в этот "
               "предел, у этого файла нет.\n\nПереместите образ в папку с более коротким путём.";
    case Problem::ImageMissing:
        return "Путь к образу диска не указывает на файл:\n" + plan.file +
               "\n\nТакого файла нет, указана папка, а не файл, или сетевая папка недоступна. Убедитесь, "
               "что путь указан верно, или выберите файл кнопкой «Открыть».";
    case Problem::ImageEmpty:
        return "Файл образа диска пуст (" + Count(0, "байт", "байта", "байт") + "):\n" + plan.file +
               "\n\nСкорее всего, он не докачался или не скопировался до конца. Скачайте или "
               "скопируйте образ заново.";
    case Problem::ImageIsArchive:
        return "Выбран архив, а не образ диска:\n" + plan.file +
               "\n\nРаспакуйте архив и выберите образ, который в нём лежит (.bin, .img, .iso или .cue).";
    case Problem::NoEmulator: {
        std::string folders;
        for (const std::string& folder : plan.searched) folders += "\n" + folder;
        return "Не найден файл korvane.elf. ps2client отдаёт его приставке из папки, в которой "
               "работает; положите korvane.elf рядом с run-korvane.exe.\n\nПрограмма искала его в "
               "папках:" +
               folders;
    }
    case Problem::EmulatorNotElf:
        return "Файл korvane.elf повреждён: это не программа для приставки.\n" + plan.file +
               "\n\nСкорее всего, он не докачался. Скачайте korvane.elf заново.";
    }
    return {};
}

std::string TooSlow(std::string_view path, unsigned seconds) {
    return "Путь к образу диска не удалось проверить за " + Count(seconds, "секунду", "секунды", "секунд") +
           ":\n" + std::string(path) +
           "\n\nСкорее всего, не отвечает сетевая папка или диск, где лежит образ или korvane.elf. "
           "Убедитесь, что они доступны, и нажмите «Запустить» ещё раз.";
}

std::string NotStarted(std::string_view reason) {
    return "Не удалось запустить ps2client.exe:\n" + std::string(reason);
}

std::string NotReached(const watch::NotReached& ended, const std::optional<std::vector<watch::Network>>& networks) {
    const std::string address = net::Dotted(ended.console);
    std::string text;
    switch (ended.verdict) {
    case watch::Verdict::NobodyAnswered:
        text = "Приставка по адресу " + address + " не ответила за " +
               Count(watch::kDeadlineMs / 1000, "секунду", "секунды", "секунд") +
               ", и ps2client закрыт.\n\nУбедитесь, что приставка включена и подключена к сети, что "
               "адрес указан верно и что компьютер и приставка в одной сети.";
        break;
    case watch::Verdict::NobodyThere:
        text = "По адресу " + address + " в сети этого компьютера никто не отвечает, и ps2client "
               "закрыт.\n\nСкорее всего, приставка выключена, не подключена к сети или получила другой "
               "адрес. Включите приставку, запустите на ней сетевой загрузчик и проверьте адрес, "
               "который он показывает.";
        break;
    default:
        text = "По адресу " + address + " соединение отклонено, и ps2client закрыт.\n\nСкорее всего, "
               "приставка включена, но сетевой загрузчик на ней не запущен, или этот адрес "
               "принадлежит другому устройству. Запустите на приставке сетевой загрузчик и проверьте "
               "адрес, который он показывает.";
        break;
    }
    std::vector<watch::Network> named;
    if (!networks || !watch::NotHeldBy(*networks, ended.console, named)) return text;
    if (named.empty()) return text + "\n\nЭтот компьютер не подключён ни к одной сети.";
    text += "\n\nАдрес " + address + " не входит ни в одну сеть этого компьютера. ";
    text += named.size() == 1 ? "В его сети адреса " : "В его сетях адреса ";
    for (size_t i = 0; i < named.size(); ++i) text += (i ? "; " : "") + Range(named[i]);
    return text + ".";
}

}  // namespace ui
