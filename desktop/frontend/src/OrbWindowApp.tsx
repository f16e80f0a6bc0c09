export function OrbWindowApp() {
  return <div className="orb-window" data-testid="orb-app" />;
}
