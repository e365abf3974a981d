// SPDX-License-Identifier: MIT
#pragma once

namespace quillbox::host {

enum class Theme { light, dark };

}  // namespace quillbox::host
