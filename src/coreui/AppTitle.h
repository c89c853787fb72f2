#pragma once

#include <QString>

// The application title: window captions, status bar, about box.
namespace AppTitle {

inline QString title()
{
    return QStringLiteral("Drovalenk V5");
}

} // namespace AppTitle
