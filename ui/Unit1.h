// The launcher's one window.
#pragma once

#include "Dialogs.h"
#include "Forms.h"
#include "StdCtrls.h"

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

    void btnOpenClick(tk::TObject* Sender);
    void btnRunClick(tk::TObject* Sender);
    void Button1Click(tk::TObject* Sender);
    void FormDropFiles(tk::TObject* Sender, const std::vector<std::string>& FileNames);

private:
    void Warn(std::string_view text) const;
};

extern TForm1* Form1;
