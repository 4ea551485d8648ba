// The launcher's one window.
#pragma once

#include "Dialogs.h"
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

    void btnOpenClick(tk::TObject* Sender);
    void btnRunClick(tk::TObject* Sender);
    void Button1Click(tk::TObject* Sender);
    void FormDropFiles(tk::TObject* Sender, const std::vector<std::string>& FileNames);
    void tmrWatchTimer(tk::TObject* Sender);

private:
    void Warn(std::string_view text);

    watch::Children children_;  // the ps2clients Run started
    bool telling_ = false;      // a box is up: the watch tells nothing more meanwhile
};

extern TForm1* Form1;
