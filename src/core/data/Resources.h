#pragma once

// The core library's resources (schema, template rows, demonstration data) are compiled into a
// static library, so they must be registered by name before the first read.
void EnsureCoreResources();
