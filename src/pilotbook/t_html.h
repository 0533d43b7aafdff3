// Task body of HTMLTASK.
#pragma once

void T_HTML_vMain(void);
