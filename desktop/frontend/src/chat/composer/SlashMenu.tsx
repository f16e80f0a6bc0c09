// The slash command menu above the composer: one row per suggestion, the active one highlighted. A
// press picks without taking the focus from the composer, so typing goes on.
import type { RefObject } from "react";
import type { LocaleStrings } from "../../i18n/types";
import { slashUsage, type SlashSuggestion } from "../../conversation/settings/agentSettings";

export function SlashMenu({
  suggestions,
  activeIndex,
  t,
  onPick,
  onHover,
  box,
}: {
  suggestions: SlashSuggestion[];
  activeIndex: number;
  t: LocaleStrings;
  onPick: (suggestion: SlashSuggestion) => void;
  onHover: (index: number) => void;
  box?: RefObject<HTMLDivElement | null>;
}) {
  if (suggestions.length === 0) return null;
  return (
    <div className="slash-menu" data-testid="slash-menu" ref={box}>
      <div className="slash-menu-title" id="slash-menu-title">
        {t.slashMenuLabel}
      </div>
      <ul role="listbox" aria-labelledby="slash-menu-title" className="slash-menu-list">
        {suggestions.map((s, i) => (
          <li
            key={s.completion}
            role="option"
            aria-selected={i === activeIndex}
            className={`slash-menu-row${i === activeIndex ? " slash-menu-row--active" : ""}`}
            onMouseDown={(e) => e.preventDefault()}
            onMouseEnter={() => onHover(i)}
            onClick={() => onPick(s)}
          >
            <span className="slash-menu-usage">{s.label.includes(" ") ? s.label : slashUsage(s.command)}</span>
            <span className="slash-menu-desc">{t[s.command.description] as string}</span>
          </li>
        ))}
      </ul>
    </div>
  );
}
