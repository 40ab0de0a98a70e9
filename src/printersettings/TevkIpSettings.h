#pragma once

#include <QString>

class QLineEdit;
class QRegularExpressionValidator;

// The checks the Wi-Fi join and the Ethernet dialogs share on typed IPv4 settings.
namespace TevkIpSettings {
// A validator that lets a field hold only a dotted IPv4 address (partial while typing).
QRegularExpressionValidator* addressValidator(QLineEdit* field);
bool parses(const QString& address);
// True when address lies in the subnet of gateway and mask; a mask that is no netmask never
// contains it.
bool inSubnet(const QString& address, const QString& gateway, const QString& mask);
} // namespace TevkIpSettings
