import { useLocale } from "../../i18n/locale";
import { useTheme } from "./ThemeProvider";

interface Choice {
  value: string;
  label: string;
}

function ChoiceGroup({
  title,
  lead,
  choices,
  current,
  onChoose,
}: {
  title: string;
  lead: string;
  choices: Choice[];
  current: string;
  onChoose: (value: string) => void;
}) {
  return (
    <div className="appearance-block">
      <h3 className="appearance-title">{title}</h3>
      <p className="appearance-lead">{lead}</p>
      <div className="appearance-choices" role="group" aria-label={title}>
        {choices.map((c) => (
          <button
            key={c.value}
            type="button"
            className={c.value === current ? "glass-btn glass-btn-primary" : "glass-btn"}
            aria-pressed={c.value === current}
            onClick={() => onChoose(c.value)}
          >
            {c.label}
          </button>
        ))}
      </div>
    </div>
  );
}

/** The appearance block of the account settings. "system" is never offered: it only comes from storage. */
export function AppearanceSettings() {
  const { locale: t } = useLocale();
  const { mode, preference, chatBubbleStyle, chatSheet, setMode, setChatBubbleStyle, setChatSheet } = useTheme();
  return (
    <section className="appearance-settings">
      <ChoiceGroup
        title={t.accountThemeTitle}
        lead={t.accountThemeLead}
        choices={[
          { value: "light", label: t.accountThemeLight },
          { value: "dark", label: t.accountThemeDark },
        ]}
        current={preference}
        onChoose={setMode}
      />
      {mode === "light" && (
        <ChoiceGroup
          title={t.accountThemeBubblesTitle}
          lead={t.accountThemeBubblesLead}
          choices={[
            { value: "glass", label: t.accountThemeBubblesGlass },
            { value: "solid", label: t.accountThemeBubblesSolid },
          ]}
          current={chatBubbleStyle}
          onChoose={setChatBubbleStyle}
        />
      )}
      <ChoiceGroup
        title={t.accountThemeSheetTitle}
        lead={t.accountThemeSheetLead}
        choices={[
          { value: "glass", label: t.accountThemeSheetGlass },
          { value: "off", label: t.accountThemeSheetOff },
        ]}
        current={chatSheet}
        onChoose={setChatSheet}
      />
    </section>
  );
}
