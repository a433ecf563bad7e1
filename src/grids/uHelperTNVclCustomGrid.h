// Cell alignments of the component library's grids.
#pragma once

enum TNVclAlignHoriz { ahLeft, ahRight, ahMiddle };
enum TNVclAlignVert { avMiddle, avTop, avBottom };
