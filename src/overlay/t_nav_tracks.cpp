// Least form until the track overlay is built: nothing is drawn.
#include "overlay/t_nav_tracks.h"

void T_NAV_vRenderSavedTracks(NAV_VIEW_INFO*, BOOLEAN) {}
