#pragma once

// The printer settings window of a panel, as the panel sees it: the window itself belongs to
// the printer settings above this library, which creates it for the panel. The panel owns it
// and deletes it whenever it is hidden or loses its last link.
class TevkPanelSettingsWindow
{
public:
    virtual ~TevkPanelSettingsWindow() = default;
    // Enables or disables the controls that follow the panel's maintenance buttons.
    virtual void setComponentEnable(bool enable) = 0;
    virtual void setReturnMonitored(int state) = 0;
    // The accessory usage counts in minutes, handed over at each opening.
    virtual void setLEDTime(int minutes) = 0;
    virtual void setLCDTime(int minutes) = 0;
    virtual void setAirPumpTime(int minutes) = 0;
    virtual void setWaterPumpTime(int minutes) = 0;
    virtual void setResinPumpTime(int minutes) = 0;
};
