#pragma once

// Registers the value types that the printer link sends through queued signals. Every class of
// the link calls it on construction; repeated calls cost nothing.
namespace TevkPrinterTypes {
void registerMetaTypes();
}
