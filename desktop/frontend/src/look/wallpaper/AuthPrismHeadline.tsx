// The headline typed and deleted in a loop in the middle of the chat area while nobody is signed in.
import { useEffect, useState } from "react";
import { useReducedMotion } from "./reducedMotion";
import "./wallpaper.css";

export const HEADLINE_TEXT = "BUILD SOMETHING GREAT";
const TYPE_MS = 180;
const DELETE_MS = 110;
const HOLD_MS = 12_000;
const PAUSE_MS = 3_000;
const CARET_MS = 530;

export function AuthPrismHeadline() {
  // Followed, not read once: the shell's answer that the web view draws without a GPU, which reduces the
  // page's motion, may come after the sign-in screen is shown, and each typed letter and caret blink
  // then has the whole window drawn on the CPU.
  const reduced = useReducedMotion();
  const [typed, setLength] = useState(0);
  const length = reduced ? HEADLINE_TEXT.length : typed;
  const [caretOn, setCaretOn] = useState(false);

  useEffect(() => {
    if (reduced) return;
    let shown = 0;
    let timer: ReturnType<typeof setTimeout>;
    const type = () => {
      shown += 1;
      setLength(shown);
      timer = shown < HEADLINE_TEXT.length ? setTimeout(type, TYPE_MS) : setTimeout(erase, HOLD_MS);
    };
    const erase = () => {
      shown -= 1;
      setLength(shown);
      timer = shown > 0 ? setTimeout(erase, DELETE_MS) : setTimeout(type, PAUSE_MS);
    };
    timer = setTimeout(type, TYPE_MS);
    const caret = setInterval(() => setCaretOn((on) => !on), CARET_MS);
    return () => {
      clearTimeout(timer);
      clearInterval(caret);
    };
  }, [reduced]);

  return (
    // The screen's heading: read whole, while the letters typed and deleted are only drawn.
    <h1 className="auth-prism-headline" aria-label={HEADLINE_TEXT} data-reduced-motion={reduced ? "true" : undefined}>
      <span aria-hidden="true">{HEADLINE_TEXT.slice(0, length)}</span>
      <span className={`auth-prism-headline__caret${caretOn && !reduced ? " is-on" : ""}`} aria-hidden="true">
        |
      </span>
    </h1>
  );
}
