#pragma once

namespace tuvel {

// Registers the QML-facing classes of this layer in the module "Tuvel".
void registerUiTypes();

} // namespace tuvel
