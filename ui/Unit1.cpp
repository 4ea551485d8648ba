#include "Unit1.h"

#include "Aside.h"
#include "Messages.h"
#include "Product.h"

#include <utility>

using tk::Component;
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
constinit const tk::TComponentDesc kComponents[] = {
    Component<&TForm1::edPath>({.name = "edPath", .bounds = {8, 72, 272, 21},
                                .hint = "Путь к образу диска с игрой для PS1", .tabOrder = 0}),
    Component<&TForm1::btnRun>({.name = "btnRun", .bounds = {205, 104, 75, 25}, .text = "Запустить",
                                .tabOrder = 1, .onClick = Handler<&TForm1::btnRunClick>,
                                .onPress = Handler<&TForm1::btnRunPress>}),
    Component<&TForm1::btnOpen>({.name = "btnOpen", .bounds = {128, 104, 75, 25}, .text = "Открыть",
                                 .tabOrder = 2, .onClick = Handler<&TForm1::btnOpenClick>}),
    Component<&TForm1::Label2>({.name = "Label2", .bounds = {16, 15, 101, 14}, .text = "IP-адрес приставки",
                                .focusControl = "edIP"}),
    Component<&TForm1::edIP>({.name = "edIP", .bounds = {128, 8, 152, 21}, .text = "192.168.0.10",
                              .hint = "Введите IP-адрес приставки", .showHint = true, .tabOrder = 3}),
    Component<&TForm1::Label3>({.name = "Label3", .bounds = {16, 48, 106, 14}, .text = "Путь к образу диска",
                                .focusControl = "edPath"}),
    Component<&TForm1::Button1>({.name = "Button1", .bounds = {208, 248, 75, 25}, .text = "О программе",
                                 .tabOrder = 4, .onClick = Handler<&TForm1::Button1Click>}),
    Component<&TForm1::Label1>({.name = "Label1", .bounds = {8, 144, 273, 89},
                                .text = "Программа работать не будет, если в пути к образу диска будут "
                                        "встречаться русские символы",
                                .alignment = TAlignment::taCenter, .wordWrap = true, .font = &kWarningFont}),
    // As wide as its text, which is short enough to stay clear of About with
    // any system font up to Segoe UI 9 pt at any scale.
    Component<&TForm1::Label4>({.name = "Label4", .bounds = {104, 256, 0, 14}, .text = PRODUCT_CREDIT}),
    // One type: "bin,img", which names no pattern, so every file is listed.
    Component<&TForm1::OpenDialog1>({.name = "OpenDialog1", .filter = {.label = "bin,img"}}),
    // Looks at the started ps2clients while any runs, or while Run holds
    // a word; off otherwise.
    Component<&TForm1::tmrWatch>({.name = "tmrWatch", .onTimer = Handler<&TForm1::tmrWatchTimer>,
                                  .interval = 250}),
    // From Run's click while its checks have not answered.
    Component<&TForm1::tmrCheckLimit>({.name = "tmrCheckLimit", .onTimer = Handler<&TForm1::tmrCheckLimitTimer>,
                                       .interval = ui::kCheckLimitMs}),
};

const tk::TFormDesc kForm1{
    .className = "TForm1",
    .caption = "Run  korvane",
    .bounds = {431, 279, 291, 277},
    .components = kComponents,
    .onDropFiles = Handler<&TForm1::FormDropFiles>,
    .onClose = Handler<&TForm1::FormClose>,
};

// Run's work aside, each answering the window with what it found.
struct Check final : tk::TWork {
    Check(TForm1& form, std::uint32_t check, ui::Fields fields, const launch::FileSystem& files)
        : form(form), check(check), fields(std::move(fields)), files(files) {}
    void Execute() override {
        plan = launch::Prepare(fields.address, fields.path, launch::ThisProgram(), files, &asking);
    }
    void Answer() override { form.RunChecked(check, std::move(plan), &asking); }
    TForm1& form;
    const std::uint32_t check;
    const ui::Fields fields;
    const launch::FileSystem& files;
    launch::Asking asking;
    launch::Plan plan;
};

struct EndOlder final : tk::TWork {
    EndOlder(TForm1& form, std::vector<void*> older, void (*end)(std::span<void* const>))
        : form(form), older(std::move(older)), end(end) {}
    void Execute() override { end(older); }
    void Answer() override { form.RunOlderGone(); }
    TForm1& form;
    const std::vector<void*> older;
    void (*const end)(std::span<void* const>);
};

struct Start final : tk::TWork {
    Start(TForm1& form, launch::Launch launch, launch::Started (*start)(const launch::Launch&))
        : form(form), launch(std::move(launch)), start(start) {}
    // Never answered: the window went first, at the program's end.
    ~Start() override {
        if (started.process) CloseHandle(started.process);
    }
    void Execute() override {
        started = start(launch);
        startedMs = GetTickCount64();
    }
    void Answer() override { form.RunStarted(std::exchange(started, {}), startedMs); }
    TForm1& form;
    const launch::Launch launch;
    launch::Started (*const start)(const launch::Launch&);
    launch::Started started;
    std::uint64_t startedMs = 0;
};

}  // namespace

TForm1::TForm1() : TForm(kForm1) {}

// While the window is hidden, the box stands on its own.
void TForm1::Warn(std::string_view text) {
    telling_ = true;
    tk::Application.ShowMessage(text, MB_OK | MB_ICONWARNING, this);
    telling_ = false;
    TakeHeldClose();
}

// A close that came while a box or dialog of the launcher's was up, taken
// now that it is down.
void TForm1::TakeHeldClose() {
    if (std::exchange(closeHeld_, false)) Close();
}

// A window of the launcher's over its own (Open, About, a box) disables it
// while it is up: a word waits for it to close. The launcher's own box,
// once the window is hidden, disables nothing.
bool TForm1::CanTell() const { return IsWindowEnabled(Handle()) && !telling_; }

void TForm1::btnOpenClick(tk::TObject*) {
    bool confirmed = false;
    tk::Error error = OpenDialog1->Execute(confirmed);
    if (confirmed) edPath->SetText(OpenDialog1->FileName);
    TakeHeldClose();
    if (error) tk::Application.ShowError(error);
}

// A file dropped from the file manager counts as chosen, as by Open; the
// dialog keeps its own last file.
void TForm1::FormDropFiles(tk::TObject*, const std::vector<std::string>& FileNames) {
    if (!FileNames.empty()) edPath->SetText(FileNames.front());
}

ui::Fields TForm1::Typed() const { return {edIP->Text(), edPath->Text()}; }

// Run's checks are begun, the table noted and a thread made ready for the
// start while the player presses, so that the click starts ps2client at
// once: a press takes a person far longer than these.
void TForm1::btnRunPress(tk::TObject*) {
    Step(steps_.Pressed(Typed()));
    tk::MakeReadyAside();
}

// Run's steps go on aside, the window answering meanwhile; a click while
// they last does nothing.
void TForm1::btnRunClick(tk::TObject*) { Step(steps_.Clicked(Typed())); }

void TForm1::RunChecked(std::uint32_t check, launch::Plan&& plan, const launch::Asking* asked) {
    if (asking_ == asked) asking_ = nullptr;
    Step(steps_.Checked(check, std::move(plan)));
}

// The checks awaited are the last begun: none begins while Run waits.
void TForm1::tmrCheckLimitTimer(tk::TObject*) {
    Step(steps_.CheckLate(asking_ ? asking_->Now() : launch::Question{}));
}

void TForm1::RunOlderGone() { Step(steps_.OlderGone()); }

void TForm1::RunStarted(launch::Started started, std::uint64_t startedMs) {
    std::string failure;
    if (!started.process) failure = tk::SystemErrorText(started.error, "ps2client.exe");
    steps_.Started(started.process, started.id, startedMs, failure);
    Step(ui::Next::Wait);
}

void TForm1::Step(ui::Next next) {
    switch (next) {
    case ui::Next::Wait:
        break;
    case ui::Next::Check: {
        auto* check = new Check(*this, steps_.CheckAsked(), steps_.FieldsAsked(), *Files);
        asking_ = &check->asking;
        tk::BeginAside(check, *this);
        break;
    }
    case ui::Next::EndOlder:
        tk::BeginAside(new EndOlder(*this, steps_.TakeOlder(), EndPs2clients), *this);
        break;
    case ui::Next::Start:
        tk::BeginAside(new Start(*this, steps_.TakeLaunch(), StartPs2client), *this);
        break;
    }
    // Armed at the click, so the limit counts from it.
    tmrCheckLimit->SetEnabled(steps_.Checking());
    Pace();
    TellRunsWord();
    EndIfDone();
}

void TForm1::TellRunsWord() {
    if (CanTell() && steps_.HasWord()) Warn(*steps_.TakeWord());
}

// Less often once every one serves its console; four a second while Run
// holds a word, so that it comes soon after a dialog closes; off with
// nothing left.
void TForm1::Pace() {
    const std::uint32_t next = steps_.HasWord() ? watch::kWaitingLookMs : ps2clients_.NextLookMs();
    if (next) tmrWatch->SetInterval(next);
    tmrWatch->SetEnabled(next != 0);
}

void TForm1::tmrWatchTimer(tk::TObject*) {
    TellRunsWord();
    const std::optional<watch::NotReached> told = ps2clients_.Look(CanTell());
    Pace();
    if (told) Warn(ui::NotReached(*told, watch::PcNetworks()));
    EndIfDone();
}

// Closed with work left: the close goes on once none is.
void TForm1::EndIfDone() {
    if (closed_ && !telling_ && steps_.MayEnd()) Close();
}

// A close while a box or dialog of the launcher's is up (sent by another
// program: the window is disabled under it) waits until it is down: the
// player reads the box, and no window goes from under a modal loop.
void TForm1::FormClose(tk::TObject*, tk::TCloseAction& Action) {
    if (telling_ || !IsWindowEnabled(Handle())) {
        closeHeld_ = true;
        Action = tk::TCloseAction::caNone;
        return;
    }
    closed_ = !steps_.MayEnd();
    Action = closed_ ? tk::TCloseAction::caHide : tk::TCloseAction::caFree;
}

void TForm1::Button1Click(tk::TObject*) {
    tk::Application.ShowMessage(PRODUCT_NAME ", версия " PRODUCT_VERSION "\n" PRODUCT_DESCRIPTION "\n\n" PRODUCT_CREDIT,
                                MB_OK | MB_ICONINFORMATION, this, "О программе");
    TakeHeldClose();
}
