#include "Unit1.h"

#include "Aside.h"
#include "Launch.h"
#include "Messages.h"
#include "Product.h"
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

// The whole window, as designed: positions and sizes at 96 DPI; the
// toolkit makes the controls in tab order.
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

// Run's checks may wait on a share whose server sleeps; past this they are
// a refusal, and a late answer changes nothing.
constexpr DWORD kCheckLimitMs = 10000;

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
// once the window is hidden, disables nothing. Nor does a word come while
// Run is under way: its box would hold Run's steps where they stand.
bool TForm1::CanTell() const { return IsWindowEnabled(Handle()) && !telling_ && !running_; }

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

// Run's checks are begun, the table noted and a thread made ready for the
// start while the player presses, so that the click starts ps2client at
// once: a press takes a person far longer than these.
void TForm1::btnRunPress(tk::TObject*) {
    if (!running_) {
        Drop(pressed_);
        pressed_ = Begin();
    }
    tk::MakeReadyAside();
    children_.Pressed();
}

TForm1::Checking TForm1::Begin() {
    auto* check = new Check;
    check->address = edIP->Text();
    check->path = edPath->Text();
    check->files = Files;
    return {check, tk::BeginAside(check), GetTickCount64()};
}

void TForm1::Drop(Checking& checking) {
    if (checking.done) CloseHandle(checking.done);
    if (checking.work) checking.work->Release();
    checking = {};
}

// The checks and the start run aside, the window answering meanwhile; a
// click while they last does nothing.
void TForm1::btnRunClick(tk::TObject*) {
    if (running_) return;
    running_ = true;
    // The press's checks where they were of these fields and are fresh.
    Checking checking = pressed_;
    pressed_ = {};
    auto* check = static_cast<Check*>(checking.work);
    if (!check || check->address != edIP->Text() || check->path != edPath->Text() ||
        GetTickCount64() - checking.atMs >= watch::kNoteFreshMs) {
        Drop(checking);
        checking = Begin();
        check = static_cast<Check*>(checking.work);
    }
    const bool checked = !checking.done || tk::Application.WaitFor(checking.done, kCheckLimitMs);
    struct Release {
        TForm1& form;
        Checking& checking;
        ~Release() { form.Drop(checking); }
    } release{*this, checking};
    if (!Handle()) return;  // closed meanwhile: the program is ending
    if (!checked) {
        Warn(ui::TooSlow(check->path, kCheckLimitMs / 1000));
    } else if (check->plan.problem != launch::Problem::None) {
        Warn(ui::Refusal(check->plan));
    } else {
        const launch::Started started = children_.Run(check->plan.launch.console, [&] {
            tk::THeld<Start> start;
            start->launch = check->plan.launch;
            // Not done only where the program is ending.
            return tk::RunAside(start.get(), INFINITE) ? start->started : launch::Started{};
        });
        if (!Handle()) return;
        if (started.error)
            Warn(ui::NotStarted(tk::SystemErrorText(started.error, "ps2client.exe")));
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
    if (told) Warn(ui::NotReached(*told, watch::PcNetworks()));
    // Hidden, with nothing left to wait for: the window's close goes on.
    if (!telling_ && !IsWindowVisible(Handle()) && !children_.Waiting()) Close();
}

void TForm1::FormClose(tk::TObject*, tk::TCloseAction& Action) {
    Action = children_.Waiting() ? tk::TCloseAction::caHide : tk::TCloseAction::caFree;
}

void TForm1::Button1Click(tk::TObject*) {
    MessageBoxW(Handle(),
                text::Widen(PRODUCT_NAME ", версия " PRODUCT_VERSION "\n" PRODUCT_DESCRIPTION "\n\n" PRODUCT_CREDIT)
                    .c_str(),
                L"О программе", MB_OK | MB_ICONINFORMATION);
}
