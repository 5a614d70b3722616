// The generated texts (qt/texts.h) as Qt shows them.
#pragma once

#include <QString>

#include <string_view>

namespace vrx::qt {

// UTF-8 to QString, with the Windows line ends of the resource scripts ("\r\n") as Qt's "\n".
inline QString QtText(std::string_view utf8) {
    QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

}  // namespace vrx::qt
