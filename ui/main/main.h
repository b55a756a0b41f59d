// The main window of Corvanel.
#pragma once

#include "components/form.h"

class TfrmMain : public TForm
{
public:
    using TForm::TForm;

    const char* ClassName() const override { return "TfrmMain"; }
    static const TFormClass& Class();
};

extern TfrmMain* frmMain;
