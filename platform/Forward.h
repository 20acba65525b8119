#pragma once
// Forward declarations of the platform's classes, for headers that only name them.
// Threads: values and functions without shared state; any thread may use
// them, one thread per object at a time.

namespace platform {
class TObject;
class TPersistent;
class TComponent;
class TControl;
class TWinControl;
class TGraphicControl;
class TCustomControl;
class TCustomPanel;
class TCustomForm;
class TForm;
class TApplication;
class TSurface;
class TWindowSystem;
class Exception;
class TStoredForm;
struct TMessage;
struct TPoint;
struct TRect;
} // namespace platform
