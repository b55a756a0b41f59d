// The main window of Corvanel: the list of machines, the command buttons and the list's menu.
#pragma once

#include "components/controls/form.h"
#include "components/controls/list_view.h"
#include "components/controls/menu.h"
#include "components/controls/speed_button.h"
#include "components/pictures/image_list.h"

class TfrmMain : public components::TForm
{
public:
    using TForm::TForm;

    // Repeats the name that opens the Class() table, so change both together.
    const char* ClassName() const override { return "TfrmMain"; }
    static const components::TFormClass& Class();

    // This pointer and those below start null, and no method declared here assigns them. The
    // Class() table pairs each with its name; a control added here can't be found through that
    // table until it has an entry there too.
    components::TImageList* imlVMs = nullptr;
    components::TListView* lvVMs = nullptr;
    components::TSpeedButton* btnStart = nullptr;
    components::TSpeedButton* btnAdd = nullptr;
    components::TSpeedButton* btnEdit = nullptr;
    components::TSpeedButton* btnDelete = nullptr;
    components::TSpeedButton* btnOptions = nullptr;
    components::TSpeedButton* btnExit = nullptr;
    components::TMenuItem* miMoveDown = nullptr;
    components::TMenuItem* miMoveUp = nullptr;
    components::TPopupMenu* pmVMS = nullptr;

    void btnExitClick(components::TObject* sender);
    // Takes key by reference so that the caller sees it become 0 once Escape is handled.
    void lvVMsKeyDown(components::TObject* sender, components::TWord& key,
                      components::TShiftState shift);
};

// Null at startup; the class's own methods don't set it.
extern TfrmMain* frmMain;
