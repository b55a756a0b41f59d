/*
 * Ties the form's member names, as text, to the members themselves, and closes the window from
 * either of two handlers: the exit button's click or a plain Escape in the list.
 */
#include "ui/main/main.h"

using components::Field;
using components::Method;
using components::TFormClass;
using components::TShiftState;
using components::TWord;
using components::VK_ESCAPE;

TfrmMain* frmMain = nullptr;

const TFormClass& TfrmMain::Class()
{
    // Built on the first call and shared by later ones. The compiler checks the member pointers
    // but not the quoted names.
    static const TFormClass info{
        "TfrmMain",
        {Field("imlVMs", &TfrmMain::imlVMs), Field("lvVMs", &TfrmMain::lvVMs),
         Field("btnStart", &TfrmMain::btnStart), Field("btnAdd", &TfrmMain::btnAdd),
         Field("btnEdit", &TfrmMain::btnEdit), Field("btnDelete", &TfrmMain::btnDelete),
         Field("btnOptions", &TfrmMain::btnOptions), Field("btnExit", &TfrmMain::btnExit),
         Field("miMoveDown", &TfrmMain::miMoveDown), Field("miMoveUp", &TfrmMain::miMoveUp),
         Field("pmVMS", &TfrmMain::pmVMS)},
        {Method("btnExitClick", &TfrmMain::btnExitClick),
         Method("lvVMsKeyDown", &TfrmMain::lvVMsKeyDown)}};
    return info;
}

void TfrmMain::btnExitClick(TObject*)
{
    Close();
}

void TfrmMain::lvVMsKeyDown(TObject*, TWord& key, TShiftState shift)
{
    // Escape with a shift state that isn't empty passes through with key unchanged.
    if (key == VK_ESCAPE && shift.Empty()) {
        key = 0;
        Close();
    }
}
