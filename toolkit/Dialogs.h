// The common dialogs the forms use: the open dialog. It is the system's
// current one (the Common Item Dialog), or the older one where that cannot
// be made; both list files in detail view.
#pragma once

#include "Classes.h"
#include "Error.h"

struct IFileDialogEvents;

namespace tk {

class TOpenDialog : public TComponent {
public:
    // What the dialog lists: files matching pattern, under label; an empty
    // pattern lists every file.
    struct TFileType {
        const char* label = "";
        const char* pattern = "";
    };
    struct Desc {
        const char* name;
        TFileType filter;
    };
    using TComponent::TComponent;
    Error Load(const Desc& desc, const TLayout& layout);
    // Shows the dialog over the form, starting from the last confirmed
    // file; confirmed tells whether the user chose one. Returns why the
    // dialog could not be shown, if it could not.
    Error Execute(bool& confirmed);

    TFileType Filter{""};
    std::string Title = "Open existing file";
    std::string FileName;  // the last confirmed file

private:
    HWND owner_ = nullptr;  // the form's window, which it is shown over
};

// What the current dialog is advised of: it puts the file list in detail
// view in every folder opened. Made with one reference, held by whoever
// holds one (the dialog, and what the shell loads into it, may keep it
// past Unadvise), freed at the last Release.
IFileDialogEvents* NewDetailViewEvents();

}  // namespace tk
