#include "Unit1.h"

#include "Aside.h"
#include "Launch.h"
#include "LaunchLine.h"
#include "Product.h"
#include "Text.h"
#include "Utf16.h"

using tk::Create;
using tk::Handler;
using tk::TAlignment;

TForm1* Form1 = nullptr;

namespace {

const tk::TFontDesc kWarningFont{
    .name = "Arial",
    .height = -19,
    .charset = RUSSIAN_CHARSET,
    .color = RGB(255, 0, 0),
    .pitch = VARIABLE_PITCH,
    .quality = DRAFT_QUALITY,
};

// The whole window, in creation order; positions and sizes at 96 DPI.
const tk::TComponentDesc kComponents[] = {
    {.name = "edPath", .create = Create<&TForm1::edPath>, .bounds = {8, 72, 272, 21},
     .hint = "Путь к образу диска с игрой для PS1", .tabOrder = 0},
    {.name = "btnRun", .create = Create<&TForm1::btnRun>, .bounds = {205, 104, 75, 25},
     .text = "Запустить", .tabOrder = 1, .onClick = Handler<&TForm1::btnRunClick>,
     .onPress = Handler<&TForm1::btnRunPress>},
    {.name = "btnOpen", .create = Create<&TForm1::btnOpen>, .bounds = {128, 104, 75, 25},
     .text = "Открыть", .tabOrder = 2, .onClick = Handler<&TForm1::btnOpenClick>},
    {.name = "Label2", .create = Create<&TForm1::Label2>, .bounds = {16, 15, 101, 14},
     .text = "IP-адрес приставки", .focusControl = "edIP"},
    {.name = "edIP", .create = Create<&TForm1::edIP>, .bounds = {128, 8, 152, 21},
     .text = "192.168.0.10", .hint = "Введите IP-адрес приставки", .showHint = true,
     .tabOrder = 3},
    {.name = "Label3", .create = Create<&TForm1::Label3>, .bounds = {16, 48, 106, 14},
     .text = "Путь к образу диска", .focusControl = "edPath"},
    {.name = "Button1", .create = Create<&TForm1::Button1>, .bounds = {208, 248, 75, 25},
     .text = "О программе", .tabOrder = 4, .onClick = Handler<&TForm1::Button1Click>},
    {.name = "Label1", .create = Create<&TForm1::Label1>, .bounds = {8, 144, 273, 89},
     .text = "Программа работать не будет, если в пути к образу диска будут встречаться "
             "русские символы",
     .alignment = TAlignment::taCenter, .wordWrap = true, .font = &kWarningFont},
    // As wide as its text, which is short enough to stay clear of About with
    // any system font up to Segoe UI 9 pt at any scale.
    {.name = "Label4", .create = Create<&TForm1::Label4>, .bounds = {104, 256, 0, 14},
     .text = PRODUCT_CREDIT},
    {.name = "OpenDialog1", .create = Create<&TForm1::OpenDialog1>, .bounds = {112, 96, 0, 0},
     .text = "bin,img"},
    // Looks at the started ps2clients while any runs; off otherwise.
    {.name = "tmrWatch", .create = Create<&TForm1::tmrWatch>, .onTimer = Handler<&TForm1::tmrWatchTimer>,
     .interval = 250},
};

const tk::TFormDesc kForm1{
    .className = "TForm1",
    .caption = "Run  korvane",
    .bounds = {431, 279, 291, 277},
    .components = kComponents,
    .onDropFiles = Handler<&TForm1::FormDropFiles>,
    .onClose = Handler<&TForm1::FormClose>,
};

// What the player is told when Run will not start ps2client.
std::string Refusal(const launch::Plan& plan) {
    switch (plan.problem) {
    case launch::Problem::None:
        return {};
    case launch::Problem::NoPs2client:
        return "Не удалось запустить ps2client.exe:\nон не найден ни рядом с run-korvane.exe, ни в "
               "системных папках, ни в папках из PATH.\n\nПоложите ps2client.exe рядом с "
               "run-korvane.exe.";
    case launch::Problem::NoAddress:
        return "Введите IP-адрес приставки.";
    case launch::Problem::AddressNotDottedDecimal:
        return "IP-адрес приставки — это четыре числа от 0 до 255, разделённые точками, "
               "например 192.168.0.10.";
    case launch::Problem::PathIsDevice:
        return "Путь к образу диска указывает на устройство, а не на файл: ps2client не "
               "сможет его открыть.\n\n"
               "Укажите путь к файлу образа на диске или в сетевой папке, например "
               "C:\\Games\\game.bin или \\\\server\\share\\game.bin.";
    case launch::Problem::PathUnreadable:
        return "В пути к образу диска есть символы, которые ps2client не сможет прочитать, "
               "а короткого имени у этого файла нет.\n\n"
               "Переименуйте файл или папку так, чтобы в пути были только латинские буквы "
               "и цифры.";
    case launch::Problem::PathTooLong:
        return "Путь к образу диска слишком длинный: ps2client передаёт приставке не больше " +
               text::Decimal(launch::kMaxImagePathBytes) +
               " символов пути, а короткого имени, которое уложилось бы в этот предел, "
               "у этого файла нет.\n\n"
               "Переместите образ в папку с более коротким путём.";
    case launch::Problem::ImageMissing:
        return "Путь к образу диска не указывает на файл:\n" + plan.file +
               "\n\nТакого файла нет, это папка или сетевая папка недоступна. Проверьте путь "
               "или выберите файл кнопкой «Открыть».";
    case launch::Problem::ImageEmpty:
        return "Файл образа диска пуст (0 байт):\n" + plan.file +
               "\n\nСкорее всего, он не докачался или не скопировался до конца. Скачайте или "
               "скопируйте образ заново.";
    case launch::Problem::ImageIsArchive:
        return "Выбран архив, а не образ диска:\n" + plan.file +
               "\n\nРаспакуйте архив и выберите образ, который в нём лежит (.bin, .img, .iso "
               "или .cue).";
    case launch::Problem::NoEmulator: {
        std::string folders;
        for (const std::string& folder : plan.searched) folders += "\n" + folder;
        return "Не найден файл korvane.elf. ps2client отдаёт его приставке из своей рабочей "
               "папки; положите korvane.elf рядом с run-korvane.exe.\n\nГде он искался:" +
               folders;
    }
    case launch::Problem::EmulatorNotElf:
        return "Файл korvane.elf повреждён: это не программа для приставки.\n" + plan.file +
               "\n\nСкорее всего, он не докачался. Скачайте korvane.elf заново.";
    }
    return {};
}

// Run's checks may wait on a share whose server sleeps; past this they are
// a refusal, and a late answer changes nothing.
constexpr DWORD kCheckLimitMs = 10000;

std::string TooSlow(std::string_view path) {
    return "Путь к образу диска не удалось проверить за " + text::Decimal(kCheckLimitMs / 1000) +
           " секунд:\n" + std::string(path) +
           "\n\nСкорее всего, не отвечает сетевая папка или диск, где лежит образ или "
           "korvane.elf. Убедитесь, что они доступны, и нажмите «Запустить» ещё раз.";
}

// Run's checks and its start, each on a thread of its own.
struct Check final : tk::TWork {
    std::string address, path;
    const launch::FileSystem* files;
    launch::Plan plan;
    void Execute() override { plan = launch::Prepare(address, path, launch::ThisProgram(), *files); }
};

struct Start final : tk::TWork {
    launch::Launch launch;
    launch::Started started;
    void Execute() override { started = launch::Start(launch); }
};

// What the player is told of a ps2client ended for not reaching its console.
std::string NotReached(const watch::NotReached& ended) {
    const std::string address = net::Dotted(ended.console);
    std::string text;
    switch (ended.verdict) {
    case watch::Verdict::NobodyAnswered:
        text = "Приставка по адресу " + address + " не ответила за ";
        text += text::Decimal(watch::kDeadlineMs / 1000);
        text += " секунд, и ps2client остановлен.\n\n"
                "Проверьте, что приставка включена и подключена к сети, что адрес указан верно "
                "и что компьютер и приставка в одной сети.";
        break;
    case watch::Verdict::NobodyThere:
        text = "По адресу " + address + " в сети этого компьютера никто не отвечает, и ps2client "
               "остановлен.\n\n"
               "Скорее всего, приставка выключена, не подключена к сети или получила другой адрес. "
               "Включите приставку, запустите на ней сетевой загрузчик и проверьте адрес, который "
               "он показывает.";
        break;
    default:
        text = "По адресу " + address + " соединение отклонено, и ps2client остановлен.\n\n"
               "Скорее всего, приставка включена, но сетевой загрузчик на ней не запущен, или этот "
               "адрес принадлежит другому устройству. Запустите на приставке сетевой загрузчик и "
               "проверьте адрес, который он показывает.";
        break;
    }
    // Where the PC's networks cannot be read, nothing is said of them.
    const std::optional<std::vector<watch::Network>> networks = watch::PcNetworks();
    std::vector<watch::Network> named;
    if (!networks || !watch::NotHeldBy(*networks, ended.console, named)) return text;
    text += "\n\nАдрес " + address + " не входит ни в одну сеть этого компьютера";
    if (named.empty()) return text + ": компьютер не подключён к сети.";
    for (size_t i = 0; i < named.size(); ++i) text += (i ? ", " : " (") + watch::Describe(named[i]);
    return text + ").";
}

}  // namespace

TForm1::TForm1() : TForm(kForm1) {}

// While the window is hidden, the box stands on its own (ShowMessage).
void TForm1::Warn(std::string_view text) {
    telling_ = true;
    ShowMessage(text, MB_OK | MB_ICONWARNING);
    telling_ = false;
}

// A window of the launcher's over its own (Open, About, a box) disables it
// while it is up: the word waits for it to close. The watch's own box,
// once the window is hidden, disables nothing.
bool TForm1::CanTell() const { return IsWindowEnabled(Handle()) && !telling_; }

void TForm1::btnOpenClick(tk::TObject*) {
    bool confirmed = false;
    if (tk::Error error = OpenDialog1->Execute(confirmed)) return tk::Application.ShowError(error);
    if (confirmed) edPath->SetText(OpenDialog1->FileName);
}

// A file dropped from the file manager counts as chosen, as by Open; the
// dialog keeps its own last file.
void TForm1::FormDropFiles(tk::TObject*, const std::vector<std::string>& FileNames) {
    if (!FileNames.empty()) edPath->SetText(FileNames.front());
}

// The table is noted while the player presses, so that the click starts
// ps2client at once.
void TForm1::btnRunPress(tk::TObject*) { children_.Pressed(); }

// The checks and the start run aside, the window answering meanwhile; a
// click while they last does nothing.
void TForm1::btnRunClick(tk::TObject*) {
    if (running_) return;
    running_ = true;
    tk::THeld<Check> check;
    check->address = edIP->Text();
    check->path = edPath->Text();
    check->files = Files;
    const bool checked = tk::RunAside(check.get(), kCheckLimitMs);
    if (!Handle()) return;  // closed meanwhile: the program is ending
    if (!checked) {
        Warn(TooSlow(check->path));
    } else if (check->plan.problem != launch::Problem::None) {
        Warn(Refusal(check->plan));
    } else {
        const launch::Started started = children_.Run(check->plan.launch.console, [&] {
            tk::THeld<Start> start;
            start->launch = check->plan.launch;
            // Not done only where the program is ending.
            return tk::RunAside(start.get(), INFINITE) ? start->started : launch::Started{};
        });
        if (!Handle()) return;
        if (started.error)
            Warn("Не удалось запустить ps2client.exe:\n" + tk::SystemErrorText(started.error, "ps2client.exe"));
        else Pace();
    }
    running_ = false;
}

// Less often once every one serves its console; off with none left.
void TForm1::Pace() {
    const std::uint32_t next = children_.NextLookMs();
    if (next) tmrWatch->SetInterval(next);
    tmrWatch->SetEnabled(next != 0);
}

void TForm1::tmrWatchTimer(tk::TObject*) {
    const std::optional<watch::NotReached> told = children_.Look(CanTell());
    Pace();
    if (told) Warn(NotReached(*told));
    // Hidden, with nothing left to wait for: the window's close goes on.
    if (!telling_ && !IsWindowVisible(Handle()) && !children_.Waiting()) Close();
}

void TForm1::FormClose(tk::TObject*, tk::TCloseAction& Action) {
    Action = children_.Waiting() ? tk::TCloseAction::caHide : tk::TCloseAction::caFree;
}

void TForm1::Button1Click(tk::TObject*) {
    MessageBoxW(Handle(),
                text::Widen(PRODUCT_DESCRIPTION "\nВерсия " PRODUCT_VERSION "\n\n" PRODUCT_CREDIT)
                    .c_str(),
                L"О программе", MB_OK | MB_ICONINFORMATION);
}
