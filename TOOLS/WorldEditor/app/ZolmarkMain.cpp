// The editor: its application over the windows library, nothing else.
#include "WedApp.h"

wxIMPLEMENT_APP(CWedApp);
