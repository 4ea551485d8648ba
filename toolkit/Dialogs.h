// The common dialogs the forms use: the open dialog. It is the system's
// current one (the Common Item Dialog), or the older one where that cannot
// be made; both list files in detail view.
#pragma once

#include "Forms.h"

struct IFileDialogEvents;

namespace tk {

class TOpenDialog : public TComponent {
public:
    using TComponent::TComponent;
    Error Load(const TComponentDesc& desc) override;
    // Shows the dialog over the form, starting from the last confirmed
    // file; confirmed tells whether the user chose one. Returns why the
    // dialog could not be shown, if it could not.
    Error Execute(bool& confirmed);

    std::string Filter;
    std::string Title = "Open existing file";
    std::string FileName;  // the last confirmed file
};

// What the current dialog is advised of: it puts the file list in detail
// view in every folder opened. Made with one reference, held by whoever
// holds one (the dialog, and what the shell loads into it, may keep it
// past Unadvise), freed at the last Release.
IFileDialogEvents* NewDetailViewEvents();

}  // namespace tk
