// The page's only road to native code. The desktop shell answers named calls through a
// script-message handler with reply; native events arrive as DOM events on window.
// Tests swap in a fake with setBridge().

export type EventHandler = (payload: unknown, source: string | null) => void;

export interface Bridge {
  invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T>;
  listen(event: string, handler: EventHandler): () => void;
}

export const NATIVE_EVENT = "corvantis-native-event";

interface ReplyHandler {
  postMessage(message: string): Promise<unknown>;
}

function nativeHandler(): ReplyHandler | null {
  const w = window as unknown as { webkit?: { messageHandlers?: Record<string, ReplyHandler> } };
  return w.webkit?.messageHandlers?.corvantis ?? null;
}

export function isDesktopShell(): boolean {
  return nativeHandler() !== null;
}

const shellBridge: Bridge = {
  async invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
    const handler = nativeHandler();
    if (!handler) throw new Error("not running inside the desktop shell");
    const reply = await handler.postMessage(JSON.stringify({ cmd, args }));
    return (typeof reply === "string" ? JSON.parse(reply) : reply) as T;
  },
  listen(event, handler) {
    const onEvent = (e: Event) => {
      const detail = (e as CustomEvent).detail as { event?: string; payload?: unknown; source?: string | null };
      // The shell sends its own events with an empty sender: a handler sees null for the shell.
      if (detail?.event === event) handler(detail.payload, detail.source || null);
    };
    window.addEventListener(NATIVE_EVENT, onEvent);
    return () => window.removeEventListener(NATIVE_EVENT, onEvent);
  },
};

let current: Bridge = shellBridge;

export function setBridge(bridge: Bridge | null): void {
  current = bridge ?? shellBridge;
}

export function invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  return current.invoke<T>(cmd, args);
}

export function listen(event: string, handler: EventHandler): () => void {
  return current.listen(event, handler);
}
