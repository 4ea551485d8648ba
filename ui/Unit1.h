// The launcher's one window.
#pragma once

#include "Aside.h"
#include "Dialogs.h"
#include "Launch.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "Watch.h"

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
    // What Run asks of the files it names: the system's, or a test's.
    const launch::FileSystem* Files = &launch::SystemFiles();

    void btnOpenClick(tk::TObject* Sender);
    void btnRunPress(tk::TObject* Sender);
    void btnRunClick(tk::TObject* Sender);
    void Button1Click(tk::TObject* Sender);
    void FormDropFiles(tk::TObject* Sender, const std::vector<std::string>& FileNames);
    void tmrWatchTimer(tk::TObject* Sender);
    // Closed while a ps2client Run started still waits for its console,
    // the window only hides: the watch goes on, and tells the player in a
    // box of its own of one that is then not reached.
    void FormClose(tk::TObject* Sender, tk::TCloseAction& Action);

private:
    void Warn(std::string_view text);
    bool CanTell() const;
    void Pace();

    // Run's checks, begun at its press for the click that follows, or at
    // the click where no fresh press came first.
    struct Checking {
        tk::TWork* work = nullptr;
        HANDLE done = nullptr;  // null once done here
        std::uint64_t atMs = 0;
    };
    Checking Begin();
    void Drop(Checking& checking);
    Checking pressed_;

    watch::Children children_;  // the ps2clients Run started
    bool telling_ = false;      // a box of the watch's is up
    bool running_ = false;      // Run's checks or start are under way
};

extern TForm1* Form1;
