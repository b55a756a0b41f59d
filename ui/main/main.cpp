#include "ui/main/main.h"

TfrmMain* frmMain = nullptr;

const TFormClass& TfrmMain::Class()
{
    static const TFormClass info{"TfrmMain", {}, {}};
    return info;
}
