// The main window of Corvanel: the list of machines, the command buttons and the list's menu.
#pragma once

#include "components/controls/form.h"
#include "components/controls/list_view.h"
#include "components/controls/menu.h"
#include "components/controls/speed_button.h"
#include "components/pictures/image_list.h"

class TfrmMain : public TForm
{
public:
    using TForm::TForm;

    const char* ClassName() const override { return "TfrmMain"; }
    static const TFormClass& Class();

    TImageList* imlVMs = nullptr;
    TListView* lvVMs = nullptr;
    TSpeedButton* btnStart = nullptr;
    TSpeedButton* btnAdd = nullptr;
    TSpeedButton* btnEdit = nullptr;
    TSpeedButton* btnDelete = nullptr;
    TSpeedButton* btnOptions = nullptr;
    TSpeedButton* btnExit = nullptr;
    TMenuItem* miMoveDown = nullptr;
    TMenuItem* miMoveUp = nullptr;
    TPopupMenu* pmVMS = nullptr;

    void btnExitClick(TObject* sender);
    void lvVMsKeyDown(TObject* sender, TWord& key, TShiftState shift);
};

extern TfrmMain* frmMain;
