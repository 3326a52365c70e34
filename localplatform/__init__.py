"""The local platform: the platform's REST interface, temporary storage and plug-ins."""

from .server import DEFAULT_TOKEN, Platform, Store

__all__ = ["DEFAULT_TOKEN", "Platform", "Store"]
