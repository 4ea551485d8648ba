// The launcher's one window.
#pragma once

#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Launch.h"
#include "RunSteps.h"
#include "StdCtrls.h"
#include "Watch.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TForm1 : public tk::TForm {
public:
    TForm1();

    tk::TButton* btnRun = nullptr;
    tk::TButton* btnOpen = nullptr;
    tk::TButton* Button1 = nullptr;
    tk::TEdit* edPath = nullptr;
    tk::TEdit* edIP = nullptr;
    tk::TLabel* Label1 = nullptr;
    tk::TLabel* Label2 = nullptr;
    tk::TLabel* Label3 = nullptr;
    tk::TLabel* Label4 = nullptr;
    tk::TOpenDialog* OpenDialog1 = nullptr;
    tk::TTimer* tmrWatch = nullptr;
    tk::TTimer* tmrCheckLimit = nullptr;
    // What Run asks of the files it names, how it starts ps2client and how
    // it ends the older ones: the system's, or a test's (one that waits, as
    // a share whose server sleeps or a scanned start would).
    const launch::FileSystem* Files = &launch::SystemFiles();
    launch::Started (*StartPs2client)(const launch::Launch& launch) = launch::Start;
    void (*EndPs2clients)(std::span<void* const> processes) = watch::EndAndWait;

    void btnOpenClick(tk::TObject* Sender);
    void btnRunPress(tk::TObject* Sender);
    void btnRunClick(tk::TObject* Sender);
    void Button1Click(tk::TObject* Sender);
    void FormDropFiles(tk::TObject* Sender, const std::vector<std::string>& FileNames);
    void tmrWatchTimer(tk::TObject* Sender);
    void tmrCheckLimitTimer(tk::TObject* Sender);
    // Closed while Run is under way, or while a ps2client it started still
    // waits for its console, the window only hides: Run and the watch go
    // on, and tell the player in a box of their own.
    void FormClose(tk::TObject* Sender, tk::TCloseAction& Action);

    // Run's answers from its work aside, on the window's thread.
    // asked: what those checks noted while they asked.
    void RunChecked(std::uint32_t check, launch::Plan&& plan, const launch::Asking* asked);
    void RunOlderGone();
    void RunStarted(launch::Started started, std::uint64_t startedMs);
    bool RunUnderWay() const { return steps_.UnderWay(); }

private:
    ui::Fields Typed() const;
    // Begins what Run does next, then what follows any step: Run's word
    // told where a box can show, the watch paced, a closed window's end.
    void Step(ui::Next next);
    void Warn(std::string_view text);
    void TakeHeldClose();
    bool CanTell() const;
    void TellRunsWord();
    void Pace();
    void EndIfDone();

    watch::Ps2clients ps2clients_;  // the ps2clients Run started
    ui::RunSteps steps_{ps2clients_.List(), ps2clients_};
    // What the checks last begun are asking, till they answer: the limit
    // reads it on the window's thread, where their answer frees it.
    const launch::Asking* asking_ = nullptr;
    bool telling_ = false;  // a box of the launcher's is up
    bool closed_ = false;   // closed while work was left: hidden
    bool closeHeld_ = false;  // a close came while a box or dialog was up
};

extern TForm1* Form1;
