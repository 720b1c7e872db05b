// Objects told when the application loses or regains the input focus.
#pragma once

class eFocusCallback {
public:
    virtual void onFocusLost() {}
    virtual void onFocusRestored() {}

protected:
    ~eFocusCallback() = default;
};
