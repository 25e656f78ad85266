// The call counter and fault switch behind a stand-in layer's _SetFault and
// _CallCount calls: per kind of call, how often it was made, and the result it
// fails with for its next `times` calls (every call when times is -1).
// Nothing is armed at first.  Safe to use from any thread.
#pragma once

#include <mutex>

template <typename Call, typename Result> class CallFaults {
  public:
    // Counts the call; true, with the result to return, when a fault is set for it.
    bool Check(Call call, Result& result)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_counts[int(call)];
        Fault& fault = m_faults[int(call)];
        if (fault.times == 0)
            return false;
        if (fault.times > 0)
            --fault.times;
        result = fault.result;
        return true;
    }

    void Set(Call call, Result result, int times)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_faults[int(call)] = Fault{result, times};
    }

    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (Fault& fault : m_faults)
            fault = Fault{};
    }

    int Count(Call call)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_counts[int(call)];
    }

    void ResetCounts()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (int& count : m_counts)
            count = 0;
    }

  private:
    struct Fault {
        Result result{};
        int times = 0; // -1: every call
    };

    std::mutex m_mutex;
    Fault m_faults[int(Call::Count)];
    int m_counts[int(Call::Count)] = {};
};
