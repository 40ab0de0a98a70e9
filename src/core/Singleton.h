#pragma once

// Base of the process-wide managers: the first getInstance() makes the one instance, which lives
// until the process ends. The managers are asked for from the GUI thread and from the workspace
// worker thread; the function-local static makes a first call from both at once build one
// instance only. A class T derives from Singleton<T>, keeps its constructor private and names
// Singleton<T> a friend.
template <class T> class Singleton
{
public:
    static T* getInstance()
    {
        static T* const instance = (sInstance = new T);
        return instance;
    }

    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

protected:
    Singleton() = default;
    ~Singleton() = default;

    // The instance once made; null before the first getInstance().
    inline static T* sInstance = nullptr;
};
