// Anchor of the platform base library.
