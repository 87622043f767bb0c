#ifndef TAVIK_PLAYERINPUT_H
#define TAVIK_PLAYERINPUT_H

// The arrow keys the player holds down. Of two opposite keys the one pressed last
// steers; releasing it hands the direction back to the other while that is still held.
class PlayerInput
{
public:
    // Records a key (already translated by the game); false if it is not an arrow key.
    bool press(int key, bool pressed);
    void reset();

    // -1, 0 or 1 after the key just pressed or released.
    int horizontalAfter(int key, bool pressed) const;
    int verticalAfter(int key, bool pressed) const;

private:
    bool left = false;
    bool right = false;
    bool up = false;
    bool down = false;
};

#endif
