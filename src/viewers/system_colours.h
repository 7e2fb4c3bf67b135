// The system colours that the views and the entry list draw with.
#pragma once

#include <QColor>

namespace arvenor {

inline const QColor kButtonShadowColour(160, 160, 160);
inline const QColor kAppWorkspaceColour(171, 171, 171);

}  // namespace arvenor
